#pragma once

#include "common/scheduled_methods.h"
#include "platform/engine/game_object.h"

namespace dustup {

// On the chat panel: the end of its closing animation takes the dimmer away.
class ChatDimmerTurnOffAnimationTrigger : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Dimmer;

  void TurnOff();

  const engine::MethodTable* Methods() const override {
    static const auto table = ScheduledMethods<ChatDimmerTurnOffAnimationTrigger>(
        {{"TurnOff", &ChatDimmerTurnOffAnimationTrigger::TurnOff}});
    return &table;
  }
  std::string_view ClassName() const override { return "ChatDimmerTurnOffAnimationTrigger"; }
};

}  // namespace dustup
