#pragma once

#include <cstdint>
#include <ostream>

#include "matchmaking/match_making_manager.h"

namespace dustup::app {

struct DuelDemoOptions {
  MatchMakingManager::MatchMode mode = MatchMakingManager::MatchMode::Newbie;
  std::uint64_t seed = 1;
  bool arabic = false;
  bool localLoses = false;
  bool realtime = false;  // wall-clock frames instead of the virtual clock
};

// Plays the referee's part of a duel on the virtual clock and prints the log and the
// result. Returns the process exit code.
int RunDuelDemo(const DuelDemoOptions& options, std::ostream& out);

}  // namespace dustup::app
