/*
 * Keeps players' integer statistics in the database and answers leaderboard questions from boards
 * held in memory. A write changes the table and is recorded in the change log within one
 * transaction; the boards learn of it from the commit callback, or from the log through Apply when
 * it was made elsewhere. applied_through_ marks how far along the log the boards are, and
 * follow_mutex_ guards it. Once the boards are marked stale, the next Top or Around rebuilds them
 * before answering.
 */
#include "services/backend/statistics.h"

#include <algorithm>
#include <optional>

#include "services/backend/limits.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

Error CheckBoard(std::string_view name, int max_count) {
  if (!TextRules::IsValidName(name, Limits::kMaxKeyBytes)) {
    return MakeError(ErrorCode::InvalidArgument, "the statistic name is empty or malformed");
  }
  if (max_count < 1) return MakeError(ErrorCode::InvalidArgument, "ask for at least one entry");
  return MakeError(ErrorCode::Ok, "");
}

// Caps the upper end only; Top and Around have already turned away counts below 1 through
// CheckBoard.
int ClampCount(int max_count) { return std::min(max_count, Limits::kMaxLeaderboardEntries); }

}  // namespace

Statistics::Statistics(Store& store) : store_(store) {}

std::vector<StatisticValue> Statistics::Read(const std::string& player_id,
                                             const std::vector<std::string>& names) {
  std::vector<StatisticValue> values;
  // An empty list asks for all of the player's statistics, sorted by name. Otherwise the caller's
  // order is kept, names without a value are left out, and a repeated name is answered each time.
  if (names.empty()) {
    Statement rows = store_.Query(
        "SELECT name, value FROM statistics WHERE player_id = ? ORDER BY name", player_id);
    while (rows.Step()) values.push_back({rows.Text(0), static_cast<std::int32_t>(rows.Int(1))});
    return values;
  }
  for (const std::string& name : names) {
    Statement row = store_.Query("SELECT value FROM statistics WHERE player_id = ? AND name = ?",
                                 player_id, name);
    if (row.Step()) values.push_back({name, static_cast<std::int32_t>(row.Int(0))});
  }
  return values;
}

Result<std::vector<StatisticValue>> Statistics::Get(const std::string& player_id,
                                                    const std::vector<std::string>& names) {
  Store::Transaction transaction(store_, Store::Mode::Read);
  return Read(player_id, names);
}

void Statistics::Write(const std::string& player_id, const std::string& name, std::int32_t value) {
  // Empty means there is no row yet, which is different from 0: a first write of 0 does not match
  // and is stored.
  std::optional<std::int64_t> old;
  {
    Statement current = store_.Query(
        "SELECT value FROM statistics WHERE player_id = ? AND name = ?", player_id, name);
    if (current.Step()) old = current.Int(0);
  }
  // Writing the value one already has keeps one's place among equals.
  if (old == value) return;
  BoardChange change;
  // The same number goes into reached_seq and the change log, so a board rebuilt from the table
  // ranks ties by the number that a step-by-step update would have used.
  change.seq = BoardChanges::NextSequence(store_);
  store_.Run(
      "INSERT INTO statistics(player_id, name, value, reached_seq) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT(player_id, name) DO UPDATE SET value = ?3, reached_seq = ?4",
      player_id, name, static_cast<std::int64_t>(value), change.seq);
  Statement named = store_.Query(
      "SELECT COALESCE(display_name, '') FROM accounts WHERE player_id = ?", player_id);
  change.display_name = named.Step() ? named.Text(0) : std::string();
  change.player_id = player_id;
  change.board = name;
  change.value = value;
  BoardChanges::Record(store_, change);
  BoardChanges::Prune(store_, change.seq, keep_.load());
  // The lambda owns a copy of the change because it runs after this call has returned. A rollback
  // of this transaction drops it and leaves the boards untouched.
  store_.OnCommit([this, change] { ApplyOwn(change); });
}

// A single Removed record without a board name covers the player's whole set of statistics, and it
// is logged even when there were none.
void Statistics::EraseAll(const std::string& player_id) {
  store_.Run("DELETE FROM statistics WHERE player_id = ?", player_id);
  BoardChange change;
  change.seq = BoardChanges::NextSequence(store_);
  change.kind = BoardChange::Kind::Removed;
  change.player_id = player_id;
  BoardChanges::Record(store_, change);
  store_.OnCommit([this, change] { ApplyOwn(change); });
}

Result<Done> Statistics::Update(const std::string& player_id,
                                const std::vector<StatisticValue>& values) {
  if (values.size() > Limits::kMaxKeysPerWrite) {
    return MakeError(ErrorCode::InvalidArgument, "too many statistics in one write");
  }
  // All names are checked before the transaction opens, so one bad name means nothing is written.
  // A name listed twice is handled in order and the last value stays.
  for (const StatisticValue& statistic : values) {
    if (!TextRules::IsValidName(statistic.name, Limits::kMaxKeyBytes)) {
      return MakeError(ErrorCode::InvalidArgument, "a statistic name is empty or malformed");
    }
  }
  Store::Transaction transaction(store_, Store::Mode::Write);
  for (const StatisticValue& statistic : values) Write(player_id, statistic.name, statistic.value);
  transaction.Commit();
  return Done{};
}

void Statistics::Rebuild() {
  // Inside a write transaction: no other write can commit (and change a board) while the
  // boards are read, and the writes of a batch still open are seen with their changes.
  Store::Transaction transaction(store_, Store::Mode::Write);
  std::vector<Leaderboards::Standing> standings;
  Statement rows = store_.Query(
      "SELECT s.name, s.player_id, COALESCE(a.display_name, ''), s.value, s.reached_seq "
      "FROM statistics s JOIN accounts a ON a.player_id = s.player_id");
  while (rows.Step()) {
    standings.push_back({rows.Text(0), rows.Text(1), rows.Text(2),
                         static_cast<std::int32_t>(rows.Int(3)), rows.Int(4)});
  }
  // Read in the same transaction as the rows, so the standings include the changes up to this
  // number and Apply can skip them.
  const std::int64_t through = BoardChanges::Newest(store_);
  // Taken after the writer lock, the same order as in ApplyOwn, which runs inside Commit while
  // that lock is held. The opposite order could deadlock.
  std::lock_guard<std::mutex> lock(follow_mutex_);
  boards_.Replace(standings, through);
  applied_through_ = through;
  stale_ = false;
}

// Must run before the caller opens a transaction: Rebuild opens a write transaction, and on an
// in-memory store even a read holds the writer, so the inner one would throw.
void Statistics::RebuildIfStale() {
  if (stale_.exchange(false)) Rebuild();
}

void Statistics::ApplyOne(const BoardChange& change) {
  switch (change.kind) {
    case BoardChange::Kind::Value:
      boards_.Set(change.board, change.player_id, change.display_name, change.value, change.seq);
      break;
    case BoardChange::Kind::Name:
      boards_.SetDisplayName(change.player_id, change.display_name, change.seq);
      break;
    case BoardChange::Kind::Removed:
      boards_.RemovePlayer(change.player_id, change.seq);
      break;
  }
}

// A change of this server's own, as it commits: when it is the next in the log, the log
// need not bring it again.
void Statistics::ApplyOwn(const BoardChange& change) {
  std::lock_guard<std::mutex> lock(follow_mutex_);
  ApplyOne(change);
  // With applied_through_ at 7, change 8 moves it to 8. Change 10 is put on the boards but leaves
  // it at 7, so Apply still takes 9 and then 10 from the log; jumping ahead would skip 9.
  if (change.seq == applied_through_ + 1) applied_through_ = change.seq;
}

void Statistics::Apply(const std::vector<BoardChange>& changes) {
  std::lock_guard<std::mutex> lock(follow_mutex_);
  for (const BoardChange& change : changes) {
    if (change.seq <= applied_through_) continue;
    ApplyOne(change);
    applied_through_ = change.seq;
  }
}

std::int64_t Statistics::AppliedThrough() const {
  std::lock_guard<std::mutex> lock(follow_mutex_);
  return applied_through_;
}

Result<std::vector<LeaderboardEntry>> Statistics::Top(std::string_view name, int start,
                                                      int max_count) {
  if (Error error = CheckBoard(name, max_count); error.code != ErrorCode::Ok) return error;
  if (start < 0) return MakeError(ErrorCode::InvalidArgument, "the start position is negative");
  RebuildIfStale();
  return boards_.Top(name, start, ClampCount(max_count));
}

std::vector<LeaderboardEntry> Statistics::AroundUnranked(std::string_view name,
                                                         const std::string& player_id,
                                                         int max_count) {
  // A player without the statistic stands after everyone who has it, at value 0, so the
  // caller still finds its own row.
  const std::int64_t ranked = boards_.Size(name);
  // One row is kept for the player. With 12 ranked and max_count 5, others is 4, Top reads
  // positions 8 to 11 and the player gets position 12; with 2 ranked, others is 2 and reading
  // starts at 0.
  const std::int64_t others = std::min<std::int64_t>(max_count - 1, ranked);
  std::vector<LeaderboardEntry> entries = boards_.Top(name, ranked - others, static_cast<int>(others));
  Statement me = store_.Query("SELECT COALESCE(display_name, '') FROM accounts WHERE player_id = ?",
                              player_id);
  entries.push_back({player_id, me.Step() ? me.Text(0) : std::string(), static_cast<int>(ranked), 0});
  return entries;
}

Result<std::vector<LeaderboardEntry>> Statistics::Around(std::string_view name,
                                                         const std::string& player_id,
                                                         int max_count) {
  if (Error error = CheckBoard(name, max_count); error.code != ErrorCode::Ok) return error;
  RebuildIfStale();
  auto around = boards_.Around(name, player_id, ClampCount(max_count));
  if (around) return std::move(*around);
  // Covers both the account check and the name lookup in AroundUnranked, which needs an open
  // transaction.
  Store::Transaction transaction(store_, Store::Mode::Read);
  if (!store_.Query("SELECT 1 FROM accounts WHERE player_id = ?", player_id).Step()) {
    return MakeError(ErrorCode::AccountNotFound, "no such account");
  }
  return AroundUnranked(name, player_id, ClampCount(max_count));
}

}  // namespace dustup::services::backend
