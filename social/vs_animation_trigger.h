#pragma once

#include "common/scheduled_methods.h"
#include "platform/engine/game_object.h"

namespace dustup {

// On the versus screen: the end of its animation brings back the menu it covered — the
// edge tab after a friend challenge, the lower menu otherwise.
class VSAnimationTrigger : public engine::Component {
 public:
  engine::Ref<engine::GameObject> LowerMenu, NoEdgeTab;

  void TurnOff();

  const engine::MethodTable* Methods() const override {
    static const auto table = ScheduledMethods<VSAnimationTrigger>({{"TurnOff", &VSAnimationTrigger::TurnOff}});
    return &table;
  }
  std::string_view ClassName() const override { return "VSAnimationTrigger"; }
};

}  // namespace dustup
