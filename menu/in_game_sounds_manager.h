#pragma once

#include "platform/engine/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace dustup {

// On a duel's sound source: silent unless the phone's "sounds" setting is on.
class InGameSoundsManager : public engine::Component {
 public:
  std::string_view ClassName() const override { return "InGameSoundsManager"; }

 protected:
  void Start() override {
    if (auto* source = gameObject().GetComponent<engine::AudioSource>()) {
      source->mute = world().settings().GetInt("sounds", 1) != 1;
    }
  }
};

}  // namespace dustup
