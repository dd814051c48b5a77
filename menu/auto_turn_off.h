#pragma once

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/method_table.h"

namespace dustup {

// On an object whose animation ends its showing: the animation's last frame hides it.
class AutoTurnOff : public engine::Component {
 public:
  void TurnOff() { gameObject().SetActive(false); }
  std::string_view ClassName() const override { return "AutoTurnOff"; }
  const engine::MethodTable* Methods() const override {
    static const engine::MethodTable table = engine::MethodTable::Of<AutoTurnOff>({{"TurnOff", &AutoTurnOff::TurnOff}});
    return &table;
  }
};

// The mode panel's roll-out and the duel's film dimmer end the same way.
class AnimationTriggerMatchModes : public AutoTurnOff {
 public:
  std::string_view ClassName() const override { return "AnimationTriggerMatchModes"; }
};

class MovieDimmerF : public AutoTurnOff {
 public:
  std::string_view ClassName() const override { return "MovieDimmerF"; }
};

}  // namespace dustup
