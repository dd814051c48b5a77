#pragma once

#include "common/scheduled_methods.h"
#include "platform/engine/component.h"

namespace dustup {

// On a balance's addition animation: its last frame refreshes the balance labels (the
// silver of a conversion changes on screen only now), rewinds the animation and hides it.
class CashAdditionAnimationTrigger : public engine::Component {
 public:
  void CashAdditionFinished();

  const engine::MethodTable* Methods() const override {
    static const auto table = ScheduledMethods<CashAdditionAnimationTrigger>(
        {{"CashAdditionFinished", &CashAdditionAnimationTrigger::CashAdditionFinished}});
    return &table;
  }
  std::string_view ClassName() const override { return "CashAdditionAnimationTrigger"; }
};

}  // namespace dustup
