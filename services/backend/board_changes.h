#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dustup::services::backend {

class Store;

// One change to what the leaderboards show, as every server on the store reads it back.
struct BoardChange {
  enum class Kind { Value, Name, Removed };

  std::int64_t seq = 0;
  Kind kind = Kind::Value;
  std::string player_id;
  std::string board;         // Value only
  std::string display_name;  // Value and Name
  std::int32_t value = 0;    // Value only
};

// The store's log of board changes, written in the transaction that makes the change, so
// a rolled-back write leaves no row. Sequence numbers come from one counter in `meta`
// that each writer moves inside its transaction: the counter's row stays locked until
// the writer commits (and SQLite has one writer anyway), so numbers are handed out in
// commit order and a reader never sees a later number committed before an earlier one.
class BoardChanges {
 public:
  // Changes kept behind the newest, for servers that fall behind; one that falls further
  // rebuilds its boards from the store.
  static constexpr std::int64_t kDefaultKeep = 100000;

  // Inside a write transaction: takes the next sequence number.
  static std::int64_t NextSequence(Store& store);
  // Inside a write transaction: logs the change under change.seq and wakes the servers
  // following the store when it commits.
  static void Record(Store& store, const BoardChange& change);
  // Inside a write transaction: forgets changes older than the newest keep, now and then.
  static void Prune(Store& store, std::int64_t newest, std::int64_t keep);

  // Inside a transaction: up to limit changes after seq, oldest first.
  static std::vector<BoardChange> ReadAfter(Store& store, std::int64_t seq, int limit);
  // Inside a transaction: the newest sequence number forgotten (0 when none was).
  static std::int64_t PrunedThrough(Store& store);
  // Inside a transaction: the newest sequence number handed out.
  static std::int64_t Newest(Store& store);

  // The PostgreSQL channel a commit with changes is announced on.
  static constexpr const char* kChannel = "dustup_board_changes";
};

}  // namespace dustup::services::backend
