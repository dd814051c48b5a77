#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dustup::bot {

// What a fleet of bot phones has done so far: matches, latencies and errors by kind.
// Every phone, its clients' threads and the progress line share one tally, so each
// method takes the lock; none of them blocks on anything else.
class BotsTally {
 public:
  enum class Latency { Login, SearchToMatch, RelayRoundTrip, BackendRequest };
  static constexpr std::size_t kLatencies = 4;

  // How one phone saw one match end.
  struct MatchEnd {
    std::string room;  // the relay's room; empty against the computer
    bool vsComputer = false;
    bool won = false;
    bool draw = false;
    bool byForfeit = false;  // the opponent left before the end
    bool prizePaid = false;  // the winner's balance rose by the prize
  };

  // Percentiles of one kind of latency, in milliseconds.
  struct Spread {
    std::size_t count = 0;
    double p50 = 0.0, p90 = 0.0, p99 = 0.0, max = 0.0;
  };

  // Matches between bots, paired by room: one phone's account of a room waits for the
  // other's.
  struct Pairs {
    int complete = 0;   // both phones told: one won and the other lost, or both drew
    int disputed = 0;   // both told, and they disagree
    int one_sided = 0;  // only one phone told (the other cut short or stalled)
  };

  void AddLatency(Latency kind, std::chrono::steady_clock::duration took);
  void AddError(const std::string& kind);
  void MatchStarted();
  void MatchEnded(const MatchEnd& end);
  // A match that will not end: its phone stalled, or the run's grace ran out.
  void MatchAbandoned();
  void LoggedIn();
  void TutorialPlayed();
  void ReachedLobby();

  int MatchesDone() const;
  // When the first match of the run began; none before it.
  std::optional<std::chrono::steady_clock::time_point> FirstMatchAt() const;
  int MatchesInFlight() const;
  int ErrorCount() const;
  int Logins() const;
  int Tutorials() const;
  int LobbyArrivals() const;
  int VsComputer() const;
  int PrizesPaid() const;
  int Wins() const;
  Pairs PairedMatches() const;
  Spread SpreadOf(Latency kind) const;
  std::map<std::string, int> Errors() const;

  static Spread Percentiles(std::vector<double> millis);

 private:
  struct RoomTold {
    int told = 0;
    int winners = 0;
    int draws = 0;
  };

  mutable std::mutex mutex_;
  std::array<std::vector<double>, kLatencies> latencies_;
  std::map<std::string, int> errors_;
  std::map<std::string, RoomTold> rooms_;
  int started_ = 0;
  std::optional<std::chrono::steady_clock::time_point> first_match_;
  int ended_ = 0;
  int abandoned_ = 0;
  int vs_computer_ = 0;
  int prizes_ = 0;
  int wins_ = 0;
  int logins_ = 0;
  int tutorials_ = 0;
  int lobby_ = 0;
};

}  // namespace dustup::bot
