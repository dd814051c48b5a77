#include "services/backend/board_changes.h"

#include <algorithm>
#include <string>

#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

const char* KindName(BoardChange::Kind kind) {
  switch (kind) {
    case BoardChange::Kind::Value:
      return "value";
    case BoardChange::Kind::Name:
      return "name";
    case BoardChange::Kind::Removed:
      return "removed";
  }
  return "value";
}

// A kind this server does not know (written by a newer one) reads as a removal of the
// player's standings, which the rebuild that follows a stale board would make anyway.
BoardChange::Kind KindOf(const std::string& name) {
  if (name == "value") return BoardChange::Kind::Value;
  if (name == "name") return BoardChange::Kind::Name;
  return BoardChange::Kind::Removed;
}

std::int64_t ReadMeta(Store& store, const char* key) {
  Statement row = store.Query("SELECT CAST(value AS INTEGER) FROM meta WHERE key = ?", key);
  return row.Step() ? row.Int(0) : 0;
}

}  // namespace

std::int64_t BoardChanges::NextSequence(Store& store) {
  Statement row = store.Query(
      "UPDATE meta SET value = CAST(value AS INTEGER) + 1 WHERE key = 'statistic_sequence' "
      "RETURNING CAST(value AS INTEGER)");
  if (!row.Step()) throw StoreError("the statistic sequence is missing");
  return row.Int(0);
}

void BoardChanges::Record(Store& store, const BoardChange& change) {
  store.Run(
      "INSERT INTO board_changes(seq, kind, player_id, board, display_name, value) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      change.seq, KindName(change.kind), change.player_id, change.board, change.display_name,
      static_cast<std::int64_t>(change.value));
  // Delivered when the transaction commits, once however many changes it holds; never
  // when it rolls back.
  if (store.OnPostgres()) store.Query("SELECT pg_notify(?, current_schema())", kChannel).Run();
}

void BoardChanges::Prune(Store& store, std::int64_t newest, std::int64_t keep) {
  keep = std::max<std::int64_t>(keep, 1);
  // A delete for every quarter of the window kept: cheap, and the table stays within
  // a window and a quarter.
  const std::int64_t every = std::clamp<std::int64_t>(keep / 4, 1, 1024);
  if (newest % every != 0 || newest <= keep) return;
  const std::int64_t through = newest - keep;
  store.Run("DELETE FROM board_changes WHERE seq <= ?", through);
  store.Run(
      "UPDATE meta SET value = ? WHERE key = 'board_changes_pruned' AND CAST(value AS INTEGER) < ?",
      std::to_string(through), through);
}

std::vector<BoardChange> BoardChanges::ReadAfter(Store& store, std::int64_t seq, int limit) {
  std::vector<BoardChange> changes;
  Statement rows = store.Query(
      "SELECT seq, kind, player_id, board, display_name, value FROM board_changes "
      "WHERE seq > ? ORDER BY seq LIMIT ?",
      seq, limit);
  while (rows.Step()) {
    BoardChange change;
    change.seq = rows.Int(0);
    change.kind = KindOf(rows.Text(1));
    change.player_id = rows.Text(2);
    change.board = rows.Text(3);
    change.display_name = rows.Text(4);
    change.value = static_cast<std::int32_t>(rows.Int(5));
    changes.push_back(std::move(change));
  }
  return changes;
}

std::int64_t BoardChanges::PrunedThrough(Store& store) {
  return ReadMeta(store, "board_changes_pruned");
}

std::int64_t BoardChanges::Newest(Store& store) { return ReadMeta(store, "statistic_sequence"); }

}  // namespace dustup::services::backend
