#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/relay/match_referee.h"

namespace dustup::services::relay {

struct RelayContext;
class Room;

// What the relay saw of a two-player match, for whoever pays its prize: the room's two
// players, its properties, the scene it plays, and the moments that decide the match.
// When the backend gave the match's terms, its referee decides (a lethal hit, a broken
// rule, the rounds it counted itself); otherwise only a player leaving decides.
struct MatchReport {
  enum class Kind {
    Formed,   // the room has its two players
    Verdict,  // the referee's decision: a lethal hit or a broken rule
    Rounds,   // the referee's round counters moved
    Left,     // a player is leaving the room
  };
  Kind kind = Kind::Formed;
  std::string room;
  std::vector<std::string> players;  // player ids, the master client first
  std::map<std::string, std::string> properties;
  int scene = -1;           // the scene the room plays; -1 before any
  std::string winner;       // Verdict
  std::string leaver;       // Left
  int master_rounds = 0;    // Rounds: the master client's rounds won
  int other_rounds = 0;     // Rounds: the other player's
  std::string how;          // Verdict: "lethal_hit" or "rule"
  std::string rule;         // Verdict by "rule": the rule the loser broke
  // What each fighter did, as the referee counted it; empty for a match not refereed.
  std::vector<MatchReferee::Tally> tallies;
};

// Called with the lock of the match's room held, from whichever of the relay's threads
// handles the message, so for different rooms from several threads at once: it must be
// safe to call from any thread, return at once and not call back into the relay. One
// room's reports come one at a time, in the room's order.
using MatchReportSink = std::function<void(const MatchReport&)>;

// Turns what the relay's handlers see into reports; every call is a no-op without a sink
// or for a room that does not hold two players.
class MatchReporter {
 public:
  explicit MatchReporter(const RelayContext& ctx) : ctx_(ctx) {}

  // The room has its two players: the referee starts when the backend knows their terms.
  void Entered(Room& room) const;
  void Leaving(Room& room, const std::string& leaver) const;
  // A remote call in the room, with the send time the relay kept for it; false when the
  // referee holds it back (it broke a rule, and its sender has lost).
  bool RemoteCall(Room& room, int sender_actor, std::int64_t view, const std::string& method,
                  const nlohmann::json* args, std::int64_t stamp) const;
  // The attributes a phone sends of itself, corrected to what the backend knows.
  void CorrectAttributes(const Room& room, int sender_actor, std::int64_t view, nlohmann::json& args) const;

 private:
  bool Reporting(const Room& room) const;
  MatchReport Describe(const Room& room, MatchReport::Kind kind) const;
  void ReportVerdict(const Room& room, const std::string& rule, int breaker) const;
  void ReportRounds(const Room& room) const;

  const RelayContext& ctx_;
};

}  // namespace dustup::services::relay
