#include "services/backend/match_results.h"

#include <algorithm>

#include "services/log/structured_log.h"

namespace dustup::services::backend {
namespace {

// Long enough for any claim of a prize, short enough that memory stays small.
constexpr std::chrono::minutes kKeepEnded{10};
constexpr std::size_t kMaxEnded = 100000;

bool Holds(const TrackedMatch& match, const std::string& player) {
  return std::find(match.players.begin(), match.players.end(), player) != match.players.end();
}

std::string Other(const TrackedMatch& match, const std::string& player) {
  for (const std::string& id : match.players) {
    if (id != player) return id;
  }
  return {};
}

}  // namespace

MatchResults::MatchResults(std::shared_ptr<const Clock> clock, LogSink log)
    : clock_(std::move(clock)), log_(std::move(log)) {}

void MatchResults::SetTitle(EconomyTitle title) {
  std::lock_guard<std::mutex> lock(mutex_);
  title_ = std::move(title);
}

EconomyTitle MatchResults::Title() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return title_;
}

void MatchResults::Decide(TrackedMatch& match, const std::string& winner, const std::string& how) {
  match.winner = winner;
  match.how = how;
  match.decided_at = clock_->Now();
  if (log_) {
    log_(StructuredLine("match_result", {{"match", match.id}, {"mode", match.terms.mode},
                                         {"winner", winner}, {"by", how}}));
  }
  ended_.push_back(match);
  if (decided_listener_) decided_listener_(match);
  open_.erase(match.room);
  decided_signal_.notify_all();
}

void MatchResults::SetDecidedListener(std::function<void(const TrackedMatch&)> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  decided_listener_ = std::move(listener);
}

bool MatchResults::CountsDeathOf(const std::string& player, TimePoint since) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [room, match] : open_) {
    if (Holds(match, player) && !match.tallies.empty()) return true;
  }
  for (auto it = ended_.rbegin(); it != ended_.rend() && *it->decided_at >= since; ++it) {
    if (Holds(*it, player) && !it->winner.empty() && it->winner != player) return true;
  }
  return false;
}

// Matches are appended as they are decided, so only the front needs checking, and its time can be
// read unchecked because Decide sets it before adding the match. A match decided at 12:00:00
// survives an event at 12:10:00 and goes with the first event after that.
void MatchResults::Forget(TimePoint now) {
  while (!ended_.empty() &&
         (ended_.size() > kMaxEnded || now - *ended_.front().decided_at > kKeepEnded)) {
    ended_.pop_front();
  }
}

void MatchResults::Record(const MatchEvent& event) {
  std::lock_guard<std::mutex> lock(mutex_);
  const TimePoint now = clock_->Now();
  Forget(now);
  if (event.kind == MatchEvent::Kind::Formed) {
    // The room filled again without a word of how its last match ended: that match was
    // cut short, and nobody won it.
    auto cut_short = open_.find(event.room);
    if (cut_short != open_.end()) Decide(cut_short->second, "", "cut_short");
    TrackedMatch match;
    match.id = event.room + "@" + std::to_string(ToUnixMillis(now));
    match.room = event.room;
    match.players = event.players;
    match.terms = RoomTerms::From(event.properties, title_);
    match.formed_at = now;
    open_[event.room] = std::move(match);
    return;
  }
  auto found = open_.find(event.room);
  if (found == open_.end()) return;
  TrackedMatch& match = found->second;
  if (match.players != event.players) return;  // not the pair that filled the room
  if (!event.tallies.empty()) match.tallies = event.tallies;
  switch (event.kind) {
    case MatchEvent::Kind::Verdict:
      if (Holds(match, event.winner)) Decide(match, event.winner, event.how.empty() ? "verdict" : event.how);
      break;
    case MatchEvent::Kind::Rounds:
      match.rounds_winner.clear();
      if (match.terms.rounds <= 0) break;
      if (event.master_rounds >= match.terms.rounds) {
        match.rounds_winner = match.players[0];
      } else if (event.other_rounds >= match.terms.rounds) {
        match.rounds_winner = match.players[1];
      }
      break;
    case MatchEvent::Kind::Left:
      // The one who stays has won, unless the rounds had already decided the match. Before
      // the duel's scene as during it: a phone whose opponent vanished after both paid is
      // owed the walk-over, and its prize still needs its own entry fee for this match.
      if (!match.rounds_winner.empty()) {
        Decide(match, match.rounds_winner, "rounds");
      } else if (stopping_) {
        Decide(match, "", "server_stopped");
      } else {
        Decide(match, Other(match, event.leaver), event.scene > 0 ? "opponent_left" : "opponent_left_before_duel");
      }
      break;
    case MatchEvent::Kind::Formed:
      break;
  }
}

void MatchResults::StopCarrying() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
}

void MatchResults::Restore(const TrackedMatch& match) {
  std::lock_guard<std::mutex> lock(mutex_);
  ended_.push_back(match);
  ended_.back().decided_at = clock_->Now();
  decided_signal_.notify_all();
}

const TrackedMatch* MatchResults::LatestLocked(const std::string& room,
                                               const std::string& player) const {
  auto open = open_.find(room);
  if (open != open_.end() && Holds(open->second, player)) return &open->second;
  // Searched newest first, because a reused room name can have several ended matches with the same
  // player.
  for (auto it = ended_.rbegin(); it != ended_.rend(); ++it) {
    if (it->room == room && Holds(*it, player)) return &*it;
  }
  return nullptr;
}

std::optional<TrackedMatch> MatchResults::Latest(const std::string& room,
                                                 const std::string& player) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const TrackedMatch* match = LatestLocked(room, player);
  if (match == nullptr) return std::nullopt;
  // Returned as a copy, because the pointer is only good while the mutex is held.
  return *match;
}

void MatchResults::ClaimRounds(const std::string& room, const std::string& player) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto open = open_.find(room);
  if (open != open_.end() && open->second.rounds_winner == player) {
    Decide(open->second, player, "rounds");
  }
}

void MatchResults::WaitForDecision(const std::string& room, const std::string& player,
                                   std::chrono::milliseconds wait) const {
  if (wait.count() <= 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait lets go of the mutex so that Record can run. It reports no outcome, so after a
  // timeout the caller has to look the match up again.
  decided_signal_.wait_for(lock, wait, [&] {
    const TrackedMatch* match = LatestLocked(room, player);
    return match != nullptr && (match->decided_at.has_value() || match->rounds_winner == player);
  });
}

}  // namespace dustup::services::backend
