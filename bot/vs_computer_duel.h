#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "backend/title_configuration.h"
#include "bot/duel_bot.h"
#include "bot/paced_clock.h"
#include "duel/ai_manager.h"
#include "matchmaking/match_making_manager.h"
#include "scenes/duel_setup.h"

namespace dustup::bot {

// How much the duel's account says.
enum class Telling {
  Result,      // the winner only
  Transcript,  // the duel as a spectator would tell it, then the result
  Verbose,     // the transcript with the game's own log lines among it
};

struct VsComputerOptions {
  std::uint64_t seed = 1;
  MatchMakingManager::MatchMode mode = MatchMakingManager::MatchMode::Newbie;
  // The title's fees, prizes and rounds; none leaves a fresh phone's (no fee, no prize).
  std::optional<TitleConfiguration> title;
  bool arabic = false;
  bool realtime = false;  // the same frames as the virtual clock, paced to the wall clock
  PacedClock::Wait wait;  // how a real-time run waits for a frame's time (a sleep when empty)
  Telling telling = Telling::Transcript;
  bool printLog = false;  // the older way to ask for Telling::Verbose, kept for existing callers
  BotSkill skill;
  scenes::FighterSetup player{"Player", "local-player", "Male", "gun_rsilver", 25, 100};
  scenes::FighterSetup computer{"Ghost Rider", "ai-normal-1", "Female", "gun_colt", 30, 100};
  // The computer account's tuning: the values it falls back to when it stores none.
  AIManager::AISupportValues tuning{0.6f, 1.5f, 0.5f, 0.6f};
  float maxSeconds = 300.0f;  // a duel still undecided after this long is abandoned
};

struct VsComputerResult {
  bool decided = false;
  bool playerWon = false;
  float playerHealth = 0.0f, playerFullHealth = 0.0f;
  float computerHealth = 0.0f, computerFullHealth = 0.0f;
  int playerShots = 0, playerHits = 0, computerShots = 0, computerHits = 0, taps = 0;
  double seconds = 0.0;  // World time from the game scene's start to the result
  bool backAtMenu = false;
};

// The mode's terms as a player reads them on its button: "Newbie: 1 round, entry
// fee 50 silver, prize 100 silver".
std::string ModeTerms(MatchMakingManager::MatchMode mode, const std::optional<TitleConfiguration>& title);

// The mode's name as the command line writes it.
std::string ModeName(MatchMakingManager::MatchMode mode);

// A whole duel between the bot and the computer opponent in a fresh World: from the
// game scene's start to the result screen and, when the bot presses continue, back to
// the menu. The same options give the same duel, on the virtual clock or in real time.
VsComputerResult PlayVsComputer(const VsComputerOptions& options, std::ostream& out);

}  // namespace dustup::bot
