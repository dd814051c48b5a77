#include "services/backend/statistics.h"

#include <algorithm>
#include <optional>

#include "services/backend/limits.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

constexpr const char* kRowColumns =
    "SELECT s.player_id, COALESCE(a.display_name, ''), s.value FROM statistics s "
    "JOIN accounts a ON a.player_id = s.player_id ";

// Players just ahead of one standing, nearest first: equal value reached earlier, then
// higher values from the lowest up.
constexpr const char* kAheadSameValue =
    "WHERE s.name = ?1 AND s.value = ?2 AND s.reached_seq < ?3 ORDER BY s.reached_seq DESC LIMIT "
    "?4";
constexpr const char* kAheadHigherValue =
    "WHERE s.name = ?1 AND s.value > ?2 ORDER BY s.value ASC, s.reached_seq DESC LIMIT ?4";
// Players just behind, nearest first.
constexpr const char* kBehindSameValue =
    "WHERE s.name = ?1 AND s.value = ?2 AND s.reached_seq > ?3 ORDER BY s.reached_seq ASC LIMIT ?4";
constexpr const char* kBehindLowerValue =
    "WHERE s.name = ?1 AND s.value < ?2 ORDER BY s.value DESC, s.reached_seq ASC LIMIT ?4";

Error CheckBoard(std::string_view name, int max_count) {
  if (!TextRules::IsValidName(name, Limits::kMaxKeyBytes)) {
    return MakeError(ErrorCode::InvalidArgument, "the statistic name is empty or malformed");
  }
  if (max_count < 1) return MakeError(ErrorCode::InvalidArgument, "ask for at least one entry");
  return MakeError(ErrorCode::Ok, "");
}

int ClampCount(int max_count) { return std::min(max_count, Limits::kMaxLeaderboardEntries); }

constexpr int kLevels = 4;

// The value as an unsigned 32-bit key, so that its bytes order like the values do.
std::int64_t Key(std::int64_t value) { return value + 2147483648LL; }

std::int64_t Prefix(std::int64_t value, int level) {
  return Key(value) >> (8 * (kLevels - 1 - level));
}

}  // namespace

Statistics::Statistics(Store& store) : store_(store) {}

std::vector<StatisticValue> Statistics::Read(const std::string& player_id,
                                             const std::vector<std::string>& names) {
  std::vector<StatisticValue> values;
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

std::int64_t Statistics::NextSequence() {
  Statement row = store_.Query(
      "UPDATE meta SET value = CAST(value AS INTEGER) + 1 WHERE key = 'statistic_sequence' "
      "RETURNING CAST(value AS INTEGER)");
  if (!row.Step()) throw StoreError("the statistic sequence is missing");
  return row.Int(0);
}

// Adds delta to every node above the value; nodes it shares with `unchanged_from` (the
// same player's other value in a move) are left alone, as the two changes cancel there.
void Statistics::CountValue(const std::string& name, std::int64_t value, int delta,
                            std::optional<std::int64_t> unchanged_from) {
  for (int level = 0; level < kLevels; ++level) {
    const std::int64_t prefix = Prefix(value, level);
    if (unchanged_from && Prefix(*unchanged_from, level) == prefix) continue;
    if (delta > 0) {
      store_.Run(
          "INSERT INTO statistic_counts(name, level, prefix, players) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT(name, level, prefix) DO UPDATE SET players = players + ?4",
          name, level, prefix, delta);
      continue;
    }
    // A plain update: SQLite checks the proposed row of an upsert before the conflict.
    store_.Run(
        "UPDATE statistic_counts SET players = players + ? WHERE name = ? AND level = ? AND prefix "
        "= ?",
        delta, name, level, prefix);
    store_.Run(
        "DELETE FROM statistic_counts WHERE name = ? AND level = ? AND prefix = ? AND players <= 0",
        name, level, prefix);
  }
}

// At each level, the players under the siblings after the value's own node.
std::int64_t Statistics::PlayersAbove(std::string_view name, std::int64_t value) {
  std::int64_t players = 0;
  for (int level = 0; level < kLevels; ++level) {
    const std::int64_t prefix = Prefix(value, level);
    Statement sum = store_.Query(
        "SELECT COALESCE(SUM(players), 0) FROM statistic_counts "
        "WHERE name = ? AND level = ? AND prefix > ? AND prefix <= ?",
        name, level, prefix, prefix | 0xFF);
    if (sum.Step()) players += sum.Int(0);
  }
  return players;
}

void Statistics::Write(const std::string& player_id, const std::string& name, std::int32_t value) {
  std::optional<std::int64_t> old;
  {
    Statement current = store_.Query(
        "SELECT value FROM statistics WHERE player_id = ? AND name = ?", player_id, name);
    if (current.Step()) old = current.Int(0);
  }
  // Writing the value one already has keeps one's place among equals.
  if (old == value) return;
  std::int64_t seq = NextSequence();
  store_.Run(
      "INSERT INTO statistics(player_id, name, value, reached_seq) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT(player_id, name) DO UPDATE SET value = ?3, reached_seq = ?4",
      player_id, name, static_cast<std::int64_t>(value), seq);
  if (old) CountValue(name, *old, -1, value);
  CountValue(name, value, +1, old);
}

void Statistics::EraseAll(const std::string& player_id) {
  std::vector<std::pair<std::string, std::int64_t>> held;
  {
    Statement rows =
        store_.Query("SELECT name, value FROM statistics WHERE player_id = ?", player_id);
    while (rows.Step()) held.emplace_back(rows.Text(0), rows.Int(1));
  }
  for (const auto& [name, value] : held) CountValue(name, value, -1);
  store_.Run("DELETE FROM statistics WHERE player_id = ?", player_id);
}

Result<Done> Statistics::Update(const std::string& player_id,
                                const std::vector<StatisticValue>& values) {
  if (values.size() > Limits::kMaxKeysPerWrite) {
    return MakeError(ErrorCode::InvalidArgument, "too many statistics in one write");
  }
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

Result<std::vector<LeaderboardEntry>> Statistics::Top(std::string_view name, int start,
                                                      int max_count) {
  if (Error error = CheckBoard(name, max_count); error.code != ErrorCode::Ok) return error;
  if (start < 0) return MakeError(ErrorCode::InvalidArgument, "the start position is negative");
  Store::Transaction transaction(store_, Store::Mode::Read);
  Statement rows = store_.Query(std::string(kRowColumns) +
                                    "WHERE s.name = ? ORDER BY s.value DESC, s.reached_seq "
                                    "LIMIT ? OFFSET ?",
                                name, ClampCount(max_count), start);
  std::vector<LeaderboardEntry> entries;
  while (rows.Step()) {
    entries.push_back({rows.Text(0), rows.Text(1), start + static_cast<int>(entries.size()),
                       static_cast<std::int32_t>(rows.Int(2))});
  }
  return entries;
}

std::vector<Statistics::Row> Statistics::Collect(std::string_view sql, std::string_view name,
                                                 std::int64_t value, std::int64_t seq, int limit) {
  Statement rows =
      store_.Query(std::string(kRowColumns) + std::string(sql), name, value, seq, limit);
  std::vector<Row> result;
  while (rows.Step()) {
    result.push_back({rows.Text(0), rows.Text(1), static_cast<std::int32_t>(rows.Int(2))});
  }
  return result;
}

std::int64_t Statistics::RankOf(std::string_view name, const Standing& standing) {
  Statement ties = store_.Query(
      "SELECT COUNT(*) FROM statistics WHERE name = ? AND value = ? AND reached_seq < ?", name,
      standing.value, standing.seq);
  const std::int64_t earlier_equals = ties.Step() ? ties.Int(0) : 0;
  return PlayersAbove(name, standing.value) + earlier_equals;
}

std::vector<LeaderboardEntry> Statistics::AroundRanked(std::string_view name,
                                                       const std::string& player_id,
                                                       const Standing& standing, int max_count) {
  const int others = max_count - 1;
  auto neighbours = [&](const char* same, const char* other) {
    std::vector<Row> rows = Collect(same, name, standing.value, standing.seq, others);
    if (static_cast<int>(rows.size()) < others) {
      std::vector<Row> more = Collect(other, name, standing.value, standing.seq,
                                      others - static_cast<int>(rows.size()));
      rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
  };
  std::vector<Row> ahead = neighbours(kAheadSameValue, kAheadHigherValue);
  std::vector<Row> behind = neighbours(kBehindSameValue, kBehindLowerValue);

  // Centre the player; a short side gives its room to the other.
  int want_ahead = others / 2;
  int want_behind = others - want_ahead;
  int have_ahead = static_cast<int>(ahead.size());
  int have_behind = static_cast<int>(behind.size());
  if (have_behind < want_behind) want_ahead += want_behind - have_behind;
  if (have_ahead < want_ahead) want_behind += want_ahead - have_ahead;
  int take_ahead = std::min(have_ahead, want_ahead);
  int take_behind = std::min(have_behind, want_behind);

  const int rank = static_cast<int>(RankOf(name, standing));
  Statement me = store_.Query("SELECT COALESCE(display_name, '') FROM accounts WHERE player_id = ?",
                              player_id);
  std::string my_name = me.Step() ? me.Text(0) : std::string();

  std::vector<LeaderboardEntry> entries;
  for (int i = take_ahead - 1; i >= 0; --i) {
    const Row& row = ahead[static_cast<std::size_t>(i)];
    entries.push_back({row.player_id, row.display_name, rank - 1 - i, row.value});
  }
  entries.push_back({player_id, my_name, rank, static_cast<std::int32_t>(standing.value)});
  for (int i = 0; i < take_behind; ++i) {
    const Row& row = behind[static_cast<std::size_t>(i)];
    entries.push_back({row.player_id, row.display_name, rank + 1 + i, row.value});
  }
  return entries;
}

std::vector<LeaderboardEntry> Statistics::AroundUnranked(std::string_view name,
                                                         const std::string& player_id,
                                                         int max_count) {
  // A player without the statistic stands after everyone who has it, at value 0, so the
  // caller still finds its own row.
  Statement count = store_.Query(
      "SELECT COALESCE(SUM(players), 0) FROM statistic_counts WHERE name = ? AND level = 0", name);
  const int ranked = count.Step() ? static_cast<int>(count.Int(0)) : 0;
  const int others = std::min(max_count - 1, ranked);
  std::vector<LeaderboardEntry> entries;
  Statement rows = store_.Query(std::string(kRowColumns) +
                                    "WHERE s.name = ? ORDER BY s.value DESC, s.reached_seq "
                                    "LIMIT ? OFFSET ?",
                                name, others, ranked - others);
  while (rows.Step()) {
    entries.push_back({rows.Text(0), rows.Text(1),
                       ranked - others + static_cast<int>(entries.size()),
                       static_cast<std::int32_t>(rows.Int(2))});
  }
  Statement me = store_.Query("SELECT COALESCE(display_name, '') FROM accounts WHERE player_id = ?",
                              player_id);
  entries.push_back({player_id, me.Step() ? me.Text(0) : std::string(), ranked, 0});
  return entries;
}

Result<std::vector<LeaderboardEntry>> Statistics::Around(std::string_view name,
                                                         const std::string& player_id,
                                                         int max_count) {
  if (Error error = CheckBoard(name, max_count); error.code != ErrorCode::Ok) return error;
  Store::Transaction transaction(store_, Store::Mode::Read);
  if (!store_.Query("SELECT 1 FROM accounts WHERE player_id = ?", player_id).Step()) {
    return MakeError(ErrorCode::AccountNotFound, "no such account");
  }
  Statement mine =
      store_.Query("SELECT value, reached_seq FROM statistics WHERE player_id = ? AND name = ?",
                   player_id, name);
  if (!mine.Step()) return AroundUnranked(name, player_id, ClampCount(max_count));
  Standing standing{mine.Int(0), mine.Int(1)};
  return AroundRanked(name, player_id, standing, ClampCount(max_count));
}

}  // namespace dustup::services::backend
