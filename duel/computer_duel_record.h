#pragma once

#include <optional>
#include <string>

#include "platform/engine/input_recording.h"
#include "platform/engine/world.h"

namespace dustup {

// A computer duel as the phone played it, sent with its prize so the server can play it
// again: the player's fighter as the duel used it, the computer account it was played
// against, and the seed and input recorded from the game scene's first frame to the
// frame that decided the match.
struct ComputerDuelRecord {
  struct Fighter {
    std::string name;
    std::string playfabID;
    std::string gender = "Male";
    std::string gunId;
    int damage = 0;
    int health = 0;
  };

  Fighter player;
  std::string computerID;
  engine::InputRecording input;

  // The duel being played in this World, taking what its recording holds; nothing when
  // no computer duel is being recorded.
  static std::optional<ComputerDuelRecord> TakeFromWorld(engine::World& world);

  std::string Encode() const;
  // Nothing for text that is not a record, or one of more than `maxFrames` frames.
  static std::optional<ComputerDuelRecord> Decode(const std::string& text, std::size_t maxFrames);
};

}  // namespace dustup
