#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot/bots_tally.h"
#include "bot/duel_bot.h"
#include "bot/tutorial_bot.h"
#include "matchmaking/match_making_manager.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_listener.h"

namespace dustup::bot {

struct MatchLoopOptions {
  MatchMakingManager::MatchMode mode = MatchMakingManager::MatchMode::Newbie;
  BotSkill skill;
  std::uint64_t seed = 1;
  // Seconds in the lobby before the first search, and between a match and the next
  // search (drawn from the range each time), as a player looks at the menu.
  double firstSearchAfter = 0.0;
  double thinkMin = 0.5;
  double thinkMax = 2.5;
  // World seconds any one step (start-up, a search, a duel, the way back) may take before
  // the phone counts as stalled.
  double stallSeconds = 120.0;
  // Seconds after the return to the menu for the fee and the prize to show in the balance.
  double settleSeconds = 10.0;
};

// One phone that plays random matches over and over, as a player would: the start-up
// chain with its login, a new player's tutorial, the lobby, the mode's buttons, the duel, the result's button and
// the way back to the menu, where it checks what the match cost and paid. What it sees
// goes to the fleet's tally. Step it once per frame of its World; the caller owns the
// World, its services and its scenes (started at the menu), and gives the realtime
// client before the phone is made.
class MatchLoopPhone {
 public:
  enum class Stage { Booting, Tutorial, InMenu, Pressing, Searching, Dueling, Returning, Settling, Idle, Broke, Stalled };

  // `mayStart` says whether the run still wants new matches; once it says no, the phone
  // goes idle at the menu after the match it is in.
  MatchLoopPhone(engine::World& world, MatchLoopOptions options, BotsTally& tally, std::function<bool()> mayStart);
  ~MatchLoopPhone();
  MatchLoopPhone(const MatchLoopPhone&) = delete;
  MatchLoopPhone& operator=(const MatchLoopPhone&) = delete;

  // Work between two frames of the World.
  void BeforeFrame();

  Stage stage() const { return stage_; }
  // In a match: from the press of the mode's button to the balance's check.
  bool InMatch() const;
  // The phone will do nothing more: idle at the menu, out of money, or stalled.
  bool Over() const { return stage_ == Stage::Idle || stage_ == Stage::Broke || stage_ == Stage::Stalled; }
  int MatchesPlayed() const { return matches_; }
  const std::string& PlayerId() const { return player_id_; }
  static std::string StageName(Stage stage);

 private:
  struct Balances {
    int silver = 0;
    int gold = 0;
  };
  struct Purse {
    int fee = 0;
    std::string feeCurrency;
    int reward = 0;
    std::string rewardCurrency;
  };

  void Enter(Stage next);
  void Boot();
  bool StartTutorialIfWelcomed();
  void PlayTutorial();
  void WaitInMenu();
  void Press();
  void Search();
  void Duel();
  void Return();
  void Settle();
  void CheckStall();
  bool MenuReady() const;
  static bool Showing(const engine::Ref<engine::GameObject>& popup);
  Balances Balance() const;
  Purse PurseOfMode() const;
  Balances Expected() const;
  void EndMatch(bool prizePaid);
  void Abandon(const std::string& why);
  double Think();

  engine::World& world_;
  MatchLoopOptions options_;
  BotsTally& tally_;
  std::function<bool()> may_start_;
  engine::Random random_;
  Stage stage_ = Stage::Booting;
  double stage_since_ = 0.0;
  double search_at_ = 0.0;
  double next_connect_ = 0.0;
  std::size_t press_index_ = 0;
  std::vector<std::string> buttons_;
  std::unique_ptr<DuelBot> duel_;
  std::unique_ptr<TutorialBot> tutorial_;
  std::chrono::steady_clock::time_point search_started_;
  bool matched_ = false;
  bool counted_lobby_ = false;
  Balances before_;
  Purse purse_;
  BotsTally::MatchEnd end_;
  bool decided_ = false;
  int matches_ = 0;
  std::string player_id_;
  std::unique_ptr<platform::RealtimeListener> watch_;
};

}  // namespace dustup::bot
