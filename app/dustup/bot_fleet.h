#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "app/dustup/remote_services.h"
#include "bot/duel_bot.h"
#include "matchmaking/match_making_manager.h"

namespace dustup::app {

struct BotFleetOptions {
  int count = 4;
  ServerAddress server;
  std::string serverCa;  // reach the backend over HTTPS, trusting this CA file
  bool insecure = false;  // without serverCa, plain HTTP to a server off this machine is allowed
  MatchMakingManager::MatchMode mode = MatchMakingManager::MatchMode::Newbie;
  std::uint64_t seed = 1;
  // No phone starts a match after this many seconds; the ones in a match then have the
  // grace to finish it.
  double seconds = 60.0;
  double graceSeconds = 120.0;
  // The first searches spread over this many seconds, so that the phones do not all
  // open rooms at once; below zero: a twentieth of a second per phone, two at least.
  double rampSeconds = -1.0;
  // Threads that step the phones' Worlds; 0: one per 64 phones, no more than the cores.
  int threads = 0;
  float framesPerSecond = 30.0f;
  // How long one turn of a phone's relay thread waits for traffic: what a send may wait
  // to leave, against how often hundreds of idle threads wake up.
  int netWaitMs = 10;
  double progressSeconds = 5.0;
  // After this many matches a phone closes the game and opens it again (a new login);
  // 0: never.
  int relaunchAfter = 0;
  bool verbose = false;
  bot::BotSkill skill;
};

inline constexpr int kMaxBots = 1000;
inline constexpr int kMaxBotThreads = 64;

// Plays the fleet against the server until the time bound, telling its progress and then
// its report on `out`. Returns the exit code: 0 when matches were played and nothing went
// wrong, 1 otherwise (the server out of reach included, said within seconds).
int RunBotFleet(const BotFleetOptions& options, std::ostream& out);

}  // namespace dustup::app
