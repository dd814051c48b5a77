#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "platform/engine/world.h"

namespace dustup {
class NetworkGameManager;
}

namespace dustup::bot {

// A spectator's account of one duel on one phone, told from what the phone shows: the
// round banner, the ready button, the countdown label as it reads ("3", "2", "1", "GO!",
// or its Arabic text), the bell, both draws, every shot with its hit or miss, the result
// screen and its prize. Times are seconds from the game scene's start.
//
// It reads the World between frames and the World's log as it is written (a shot is
// only a log line), so it takes over the log's sink; the game's own lines still reach
// `forward` when one is given (the executable's --verbose).
class DuelTranscript {
 public:
  // One fighter as the transcript counts it.
  struct Fighter {
    std::string name;
    int shots = 0;
    int hits = 0;
    float health = 0.0f;
    float fullHealth = 0.0f;
  };

  // `localRole` and `opponentRole` follow the names in the account ("the bot", "the
  // computer"); they may be empty.
  using Forward = std::function<void(const std::string&)>;
  DuelTranscript(engine::World& world, std::ostream& out, Forward forward, std::string localRole,
                 std::string opponentRole);
  ~DuelTranscript();
  DuelTranscript(const DuelTranscript&) = delete;
  DuelTranscript& operator=(const DuelTranscript&) = delete;

  // Call after every frame of the World.
  void AfterFrame();

  bool Decided() const { return decided_; }
  bool LocalWon() const { return local_won_; }
  // Seconds from the game scene's start to the result.
  double DecidedAt() const { return decided_at_; }
  bool BackAtMenu() const { return back_at_menu_; }
  const Fighter& Local() const { return local_; }
  const Fighter& Opponent() const { return opponent_; }

  // The closing lines: the winner, both fighters' final health (never below 0) and
  // their shots and hits.
  void WriteSummary(int taps) const;

 private:
  void OnLogLine(const std::string& line);
  void Event(const std::string& text);
  void Watch(const NetworkGameManager& referee);
  void WatchReadiness(const NetworkGameManager& referee);
  void WatchLabels(const NetworkGameManager& referee);
  void WatchDraws(const NetworkGameManager& referee);
  void WatchShots(const NetworkGameManager& referee);
  void WatchResult(const NetworkGameManager& referee);
  std::string Named(const Fighter& fighter, const std::string& role) const;

  engine::World& world_;
  std::ostream& out_;
  Forward forward_;
  std::string local_role_, opponent_role_;
  Fighter local_, opponent_;

  std::optional<double> start_;
  double now_ = 0.0;
  bool seen_referee_ = false;
  bool ready_button_ = false, local_ready_ = false, opponent_ready_ = false;
  std::string countdown_, banner_;
  bool bell_ = false, local_drew_ = false, opponent_drew_ = false;
  bool decided_ = false, local_won_ = false, prize_told_ = false, back_at_menu_ = false;
  double decided_at_ = 0.0;

  // What the log said during the frame being run, settled against the health after it.
  int local_shots_pending_ = 0, opponent_shots_pending_ = 0;
  std::string local_hit_part_;
};

}  // namespace dustup::bot
