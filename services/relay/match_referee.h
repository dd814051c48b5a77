#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace dustup::services::relay {

// One fighter as the backend's records make it: what the player owns and wears, never
// what its phone says of itself.
struct FighterTerms {
  std::string player;
  int health = 0;
  int damage = 0;
};

// What a match is fought for: each fighter's health and damage and the rounds a fighter
// must win (0: the match ends only at a lethal hit).
struct MatchTerms {
  std::vector<FighterTerms> fighters;
  int rounds = 0;
};

// Asked once, when a room has its two players, with the relay's locks held: it must
// answer from memory at once and never read a store. None: the match is not refereed.
using MatchTermsSource = std::function<std::optional<MatchTerms>(
    const std::vector<std::string>& players, const std::map<std::string, std::string>& properties)>;

// The duel's rules as the phones play them, on the relay's clock.
struct RefereeRules {
  // From the second player's readiness to the bell: the three steps of the countdown.
  std::int64_t countdown_ms = 3000;
  // The gun's cooldown between two shots, and how many shots may arrive closer together
  // than that: a packet lost and sent again reaches the relay together with the next one.
  std::int64_t fire_interval_ms = 500;
  int fire_burst = 3;
  // What a frame's granularity and a message's jitter may take off either figure.
  std::int64_t slack_ms = 100;
  // The network views the game's calls are addressed to: the duel's referee, and the
  // receiver of the attributes a phone sends of itself. Calls on other views are not the
  // duel's, and the phones do not act on them.
  int duel_view = 2;
  int attributes_view = 1;
};

// The referee of one two-player match, beside the room it watches and under that room's
// lock: it counts what the phones say happened against the backend's own terms, and
// decides the match. It reads nothing but the messages it is shown, so it costs the
// forwarding a few comparisons.
class MatchReferee {
 public:
  // What a fighter has done, for the report of a decided match.
  struct Tally {
    std::string player;
    int shots = 0;
    int hits = 0;
    std::int64_t damage_dealt = 0;
    int rounds = 0;
    std::int64_t fastest_round_ms = -1;  // from the bell to its winning timed hit
  };

  // The referee's word on a message: whether it goes on to the other phone, and what it
  // decided because of it.
  struct Ruling {
    bool forward = true;
    std::optional<std::string> broken_rule;  // the sender broke it; it has lost
    bool decided = false;                    // the match was decided by this message
    bool rounds_changed = false;             // the round counters moved
  };

  // Starts judging the fighters in room order (the master client first); `actors` are
  // their actor numbers.
  void Start(MatchTerms terms, std::array<int, 2> actors, RefereeRules rules);
  bool Active() const { return active_; }
  bool Decided() const { return decided_; }
  int rounds_to_win() const { return rounds_to_win_; }

  // A remote call on the duel's view, at `now` on the relay's clock, with the send time
  // the relay kept for it.
  Ruling RemoteCall(int actor, std::int64_t view, const std::string& method, const nlohmann::json* args,
                    std::int64_t now, std::int64_t stamp);
  // The attributes a phone sends of itself, with the health and damage the backend knows.
  void CorrectAttributes(int actor, std::int64_t view, nlohmann::json& args) const;
  // A fighter is leaving before any verdict: a lethal hit already made stands.
  bool DecideOnLeave();

  const std::string& winner() const { return winner_; }
  const std::string& how() const { return how_; }
  std::array<int, 2> Rounds() const;
  std::vector<Tally> Tallies() const;

 private:
  struct Fighter {
    Tally tally;
    int actor = 0;
    double health = 0;
    int damage = 0;
    bool awaiting_bell = false;  // ready for a round whose bell has not rung
    bool drawn = false;
    // Shots the gun may still fire at once: one more each cooldown, up to the burst.
    double shot_credit = 0;
    std::int64_t credit_at = 0;
    std::optional<std::int64_t> timed_hit;  // this round's, as stamped
    std::optional<std::int64_t> lethal_at;  // stamp of its lethal hit
  };

  int IndexOf(int actor) const;
  std::optional<std::string> MayShoot(const Fighter& fighter, std::int64_t now) const;
  void Ready(Fighter& fighter, std::int64_t now);
  Ruling Draw(Fighter& fighter, std::int64_t now);
  Ruling Shot(int index, bool hit, std::int64_t now, std::int64_t stamp);
  Ruling TimedHit(int index, std::int64_t now, std::int64_t stamp);
  Ruling Verdict(int index, const nlohmann::json* args);
  Ruling Break(int index, std::string rule);
  void Decide(int winner, std::string how);
  void EvaluateRound();
  void CloseRound();

  bool active_ = false;
  bool decided_ = false;
  RefereeRules rules_;
  int rounds_to_win_ = 0;
  std::array<Fighter, 2> fighters_;
  std::optional<std::int64_t> bell_at_;
  // The current round: -1 undecided, 0 or 1 the fighter ahead, 2 drawn.
  int round_result_ = -1;
  std::string winner_;
  std::string how_;
  int breaker_ = -1;  // the fighter who lost by breaking a rule
};

}  // namespace dustup::services::relay
