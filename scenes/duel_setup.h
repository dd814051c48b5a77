#pragma once

#include <string>

#include "common/participant.h"
#include "matchmaking/match_making_manager.h"
#include "platform/engine/world.h"

namespace dustup::scenes {

// A fighter as the demo and the tests describe one; the gun must be one of the
// catalog's guns.
struct FighterSetup {
  std::string name;
  std::string playfabID;
  std::string gender = "Male";
  std::string gunId = "gun_rsilver";
  int damage = 25;
  int health = 100;
};

// The title values the referee reads, with the defaults a fresh title has.
struct ModeRounds {
  int rookie = 3, pro = 5, newbie = 2, friendly = 3;
};

// Loads the menu scene in a fresh World and runs its first frame, so the long-lived
// components exist.
void StartAtMenu(engine::World& world);

// Fills both participants and the catalog guns they carry, sets the match mode and the
// rounds per mode, and loads the game scene (run one frame to build it, another to
// start it).
void PrepareDuel(engine::World& world, const FighterSetup& local, const FighterSetup& opponent,
                 MatchMakingManager::MatchMode mode, bool computerOpponent, const ModeRounds& rounds = {});

}  // namespace dustup::scenes
