#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/board_changes.h"
#include "services/backend/leaderboards.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

class Store;

// Per-player integer statistics and the leaderboards ranked on them.
//
// Ranking is by value, highest first; among equal values whoever reached the value first
// ranks higher, so the order is the same on every read. The boards are kept in memory
// (Leaderboards), rebuilt from the store at start and changed in the order the store's
// writes commit, so a rank and the rows around it cost O(log n) whatever the ties.
class Statistics {
 public:
  explicit Statistics(Store& store);

  Result<std::vector<StatisticValue>> Get(const std::string& player_id,
                                          const std::vector<std::string>& names);
  Result<Done> Update(const std::string& player_id, const std::vector<StatisticValue>& values);

  Result<std::vector<LeaderboardEntry>> Top(std::string_view name, int start, int max_count);
  Result<std::vector<LeaderboardEntry>> Around(std::string_view name, const std::string& player_id,
                                               int max_count);

  // Reads every board from the store again: at start, after content changed accounts
  // behind the boards' backs, when this server fell behind the store's log of changes,
  // and (on the next read) after the store lost a batch.
  void Rebuild();
  void MarkStale() { stale_ = true; }

  // Other servers' writes, read from the store's log of changes in order: those up to
  // AppliedThrough() are already on the boards and skipped.
  void Apply(const std::vector<BoardChange>& changes);
  std::int64_t AppliedThrough() const;
  // How many changes the store's log keeps (BoardChanges::kDefaultKeep by default).
  void KeepChanges(std::int64_t keep) { keep_ = keep; }

  // Inside a transaction the caller holds.
  std::vector<StatisticValue> Read(const std::string& player_id,
                                   const std::vector<std::string>& names);
  void Write(const std::string& player_id, const std::string& name, std::int32_t value);
  void EraseAll(const std::string& player_id);

 private:
  void RebuildIfStale();
  void ApplyOne(const BoardChange& change);
  void ApplyOwn(const BoardChange& change);
  std::vector<LeaderboardEntry> AroundUnranked(std::string_view name, const std::string& player_id,
                                               int max_count);

  Store& store_;
  Leaderboards boards_;
  std::atomic<bool> stale_{false};
  std::atomic<std::int64_t> keep_{BoardChanges::kDefaultKeep};
  // Serialises the position in the log with the rebuilds that move it.
  mutable std::mutex follow_mutex_;
  std::int64_t applied_through_ = 0;
};

}  // namespace dustup::services::backend
