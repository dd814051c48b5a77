#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace dustup::services::relay {

struct RelayContext;
class Room;

// What the relay saw of a two-player match, for whoever pays its prize. The relay does
// not judge: it tells the room's two players, its properties, the scene it plays, and
// the moments that decide a match on the phones — the master client's verdict on the
// lethal hits, the master's round counters, and a player leaving.
struct MatchReport {
  enum class Kind {
    Formed,   // the room has its two players
    Verdict,  // the master client's decision on the lethal hits
    Rounds,   // the master client published its round counters
    Left,     // a player is leaving the room
  };
  Kind kind = Kind::Formed;
  std::string room;
  std::vector<std::string> players;  // player ids, the master client first
  std::map<std::string, std::string> properties;
  int scene = -1;           // the scene the room plays; -1 before any
  std::string winner;       // Verdict
  std::string leaver;       // Left
  int master_rounds = 0;    // Rounds: "P1"
  int other_rounds = 0;     // Rounds: "P2"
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

  void Entered(const Room& room) const;
  void Leaving(const Room& room, const std::string& leaver) const;
  void RemoteCall(const Room& room, int sender_actor, const std::string& method,
                  const nlohmann::json* args) const;
  void PropertiesSet(const Room& room, int sender_actor,
                     const std::map<std::string, std::string>& changes) const;

 private:
  bool Reporting(const Room& room) const;
  MatchReport Describe(const Room& room, MatchReport::Kind kind) const;

  const RelayContext& ctx_;
};

}  // namespace dustup::services::relay
