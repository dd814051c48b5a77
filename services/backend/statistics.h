#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/backend_types.h"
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
  // behind the boards' backs, and (on the next read) after the store lost a batch.
  void Rebuild();
  void MarkStale() { stale_ = true; }
  void NoteDisplayName(const std::string& player_id, const std::string& display_name);

  // Inside a transaction the caller holds.
  std::vector<StatisticValue> Read(const std::string& player_id,
                                   const std::vector<std::string>& names);
  void Write(const std::string& player_id, const std::string& name, std::int32_t value);
  void EraseAll(const std::string& player_id);

 private:
  std::int64_t NextSequence();
  void RebuildIfStale();
  std::vector<LeaderboardEntry> AroundUnranked(std::string_view name, const std::string& player_id,
                                               int max_count);

  Store& store_;
  Leaderboards boards_;
  std::atomic<bool> stale_{false};
};

}  // namespace dustup::services::backend
