#pragma once

#include "common/scheduled_methods.h"
#include "platform/engine/component.h"

namespace dustup {

// On a balance's drop animation: its last frame rewinds the animation and hides it.
class CashDropAnimationTrigger : public engine::Component {
 public:
  void CashDropFinished();

  const engine::MethodTable* Methods() const override {
    static const auto table =
        ScheduledMethods<CashDropAnimationTrigger>({{"CashDropFinished", &CashDropAnimationTrigger::CashDropFinished}});
    return &table;
  }
  std::string_view ClassName() const override { return "CashDropAnimationTrigger"; }
};

}  // namespace dustup
