#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/backend/backend_options.h"
#include "services/backend/clock.h"
#include "services/backend/economy_title.h"
#include "services/relay/match_report.h"

namespace dustup::services::backend {

// What the relay tells of one match; the relay runs in the server's process.
using MatchEvent = relay::MatchReport;

// A match between two phones, from the moment its room was full.
struct TrackedMatch {
  std::string id;  // unique per match: the room and the moment it filled
  std::string room;
  std::vector<std::string> players;
  RoomTerms terms;
  TimePoint formed_at;
  std::optional<TimePoint> decided_at;
  std::string winner;  // empty: undecided, or nobody won
  // Who the referee's round counters say has won; it stands unless a verdict on lethal
  // hits comes first, which the phones wait for before they count rounds.
  std::string rounds_winner;
  std::string how;  // how it was decided
  // What each fighter did as the referee counted it; empty for a match not refereed.
  std::vector<relay::MatchReferee::Tally> tallies;
};

// How the matches the relay carried ended, kept in memory: a prize is claimed within
// seconds of its match. What is still owed for a match lives in the store
// (CarriedMatches), and whether it was paid in the wallet ledger.
// Safe to call from several threads; Record never touches the store, so the relay may
// call it while it holds its own lock.
class MatchResults {
 public:
  MatchResults(std::shared_ptr<const Clock> clock, LogSink log);

  void SetTitle(EconomyTitle title);
  EconomyTitle Title() const;

  void Record(const MatchEvent& event);
  // Told of every match as it is decided, with this object's lock held: it must return
  // at once and not call back.
  void SetDecidedListener(std::function<void(const TrackedMatch&)> listener);
  // The player's death is the server's to count: it is in a refereed match being played,
  // or it lost one that the relay carried since then.
  bool CountsDeathOf(const std::string& player, TimePoint since) const;

  // The player's latest match in that room: the one being played, or one that ended.
  std::optional<TrackedMatch> Latest(const std::string& room, const std::string& player) const;
  // The server is stopping: the relay's goodbye to every phone is no walk-over, and a
  // match it ends that nothing else decided is cut short, its fees given back.
  void StopCarrying();
  // A decided match the store kept through a restart, so its winner's claim is answered
  // as before the restart.
  void Restore(const TrackedMatch& match);
  // A match the rounds have won for this player is decided when the player claims it.
  void ClaimRounds(const std::string& room, const std::string& player);
  // Waits until the player's latest match in the room is decided, at most `wait`.
  void WaitForDecision(const std::string& room, const std::string& player,
                       std::chrono::milliseconds wait) const;

 private:
  void Decide(TrackedMatch& match, const std::string& winner, const std::string& how);
  void Forget(TimePoint now);
  const TrackedMatch* LatestLocked(const std::string& room, const std::string& player) const;

  std::shared_ptr<const Clock> clock_;
  LogSink log_;
  mutable std::mutex mutex_;
  mutable std::condition_variable decided_signal_;
  EconomyTitle title_;
  std::function<void(const TrackedMatch&)> decided_listener_;
  bool stopping_ = false;
  std::map<std::string, TrackedMatch> open_;  // by room
  std::deque<TrackedMatch> ended_;            // oldest first
};

}  // namespace dustup::services::backend
