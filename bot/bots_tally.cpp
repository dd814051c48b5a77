/*
 * Gathers what bots report from several threads and turns it into totals, paired results and
 * latency percentiles. Reports and queries take the same mutex, and queries return copies, so no
 * caller holds a reference into the shared state. Starts and ends are counted per report, while
 * finished bot matches are counted per room: two phones reporting the end of one room add two to
 * the ends but one to the matches done.
 */
#include "bot/bots_tally.h"

#include <algorithm>
#include <cmath>

namespace dustup::bot {

void BotsTally::AddLatency(Latency kind, std::chrono::steady_clock::duration took) {
  const double millis = std::chrono::duration<double, std::milli>(took).count();
  std::lock_guard<std::mutex> lock(mutex_);
  // The enumerator's value is the array index, so kLatencies must cover every kind.
  latencies_[static_cast<std::size_t>(kind)].push_back(millis);
}

void BotsTally::AddError(const std::string& kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++errors_[kind];
}

void BotsTally::MatchStarted() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++started_;
  if (!first_match_) first_match_ = std::chrono::steady_clock::now();
}

std::optional<std::chrono::steady_clock::time_point> BotsTally::FirstMatchAt() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return first_match_;
}

void BotsTally::MatchEnded(const MatchEnd& end) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++ended_;
  if (end.won) ++wins_;
  if (end.prizePaid) ++prizes_;
  // A match without a room name has no second account to pair with, so it counts as one against
  // the computer and never enters the rooms.
  if (end.vsComputer || end.room.empty()) {
    ++vs_computer_;
    return;
  }
  RoomTold& room = rooms_[end.room];
  ++room.told;
  if (end.won) ++room.winners;
  if (end.draw) ++room.draws;
}

void BotsTally::MatchAbandoned() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++abandoned_;
}

void BotsTally::LoggedIn() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++logins_;
}

void BotsTally::TutorialPlayed() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++tutorials_;
}

int BotsTally::Tutorials() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tutorials_;
}

void BotsTally::ReachedLobby() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++lobby_;
}

int BotsTally::MatchesDone() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A room counts from its first report, even if the other phone never tells its side.
  return vs_computer_ + static_cast<int>(rooms_.size());
}

int BotsTally::MatchesInFlight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Each start must be matched by one end or one abandonment, or this figure never returns to
  // zero.
  return started_ - ended_ - abandoned_;
}

int BotsTally::ErrorCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  for (const auto& [kind, n] : errors_) count += n;
  return count;
}

int BotsTally::Logins() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logins_;
}

int BotsTally::LobbyArrivals() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lobby_;
}

int BotsTally::VsComputer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return vs_computer_;
}

int BotsTally::PrizesPaid() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return prizes_;
}

int BotsTally::Wins() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return wins_;
}

BotsTally::Pairs BotsTally::PairedMatches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Pairs pairs;
  for (const auto& [name, room] : rooms_) {
    if (room.told < 2) {
      ++pairs.one_sided;
    } else if (room.told == 2 && (room.winners == 1 ? room.draws == 0 : room.draws == 2)) {
      ++pairs.complete;
    } else {
      ++pairs.disputed;
    }
  }
  return pairs;
}

BotsTally::Spread BotsTally::SpreadOf(Latency kind) const {
  std::vector<double> copy;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the copy is made under the lock; the sort runs after it is released, so reporting
    // threads are not held up.
    copy = latencies_[static_cast<std::size_t>(kind)];
  }
  return Percentiles(std::move(copy));
}

std::map<std::string, int> BotsTally::Errors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

// Nearest rank: the smallest sample with at least p of them at or below it, so a p99 of
// a hundred samples is the 99th, never an average of two.
BotsTally::Spread BotsTally::Percentiles(std::vector<double> millis) {
  Spread spread;
  spread.count = millis.size();
  if (millis.empty()) return spread;
  std::sort(millis.begin(), millis.end());
  auto rank = [&millis](double p) {
    const auto n = static_cast<double>(millis.size());
    // For ten samples p50 gives ceil(5) - 1 = 4, the fifth smallest, and p99 gives ceil(9.9) - 1 =
    // 9, the largest. The floor of 1 keeps the unsigned subtraction from wrapping.
    const auto index = static_cast<std::size_t>(std::max(1.0, std::ceil(p * n))) - 1;
    return millis[std::min(index, millis.size() - 1)];
  };
  spread.p50 = rank(0.50);
  spread.p90 = rank(0.90);
  spread.p99 = rank(0.99);
  spread.max = millis.back();
  return spread;
}

}  // namespace dustup::bot
