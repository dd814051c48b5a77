#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

class Store;

// Per-player integer statistics and the leaderboards ranked on them.
//
// Ranking is by value, highest first; among equal values whoever reached the value first
// ranks higher, so the order is the same on every read. Board rows come from the index
// (name, value DESC, reached_seq): the top costs O(start + count), the rows around a
// player O(count + log n). A player's rank is the number of players with a higher value,
// summed from statistic_counts (a 256-way tree of counts over the value's four bytes: at
// most 4 x 255 rows, whatever the board's size), plus a count of the equals who reached
// the value first: O(log n + ties ahead).
class Statistics {
 public:
  explicit Statistics(Store& store);

  Result<std::vector<StatisticValue>> Get(const std::string& player_id,
                                          const std::vector<std::string>& names);
  Result<Done> Update(const std::string& player_id, const std::vector<StatisticValue>& values);

  Result<std::vector<LeaderboardEntry>> Top(std::string_view name, int start, int max_count);
  Result<std::vector<LeaderboardEntry>> Around(std::string_view name, const std::string& player_id,
                                               int max_count);

  // Inside a transaction the caller holds.
  std::vector<StatisticValue> Read(const std::string& player_id,
                                   const std::vector<std::string>& names);
  void Write(const std::string& player_id, const std::string& name, std::int32_t value);
  void EraseAll(const std::string& player_id);

 private:
  struct Row {
    std::string player_id;
    std::string display_name;
    std::int32_t value = 0;
  };
  struct Standing {
    std::int64_t value = 0;
    std::int64_t seq = 0;
  };

  std::int64_t NextSequence();
  void CountValue(const std::string& name, std::int64_t value, int delta,
                  std::optional<std::int64_t> unchanged_from = std::nullopt);
  std::int64_t PlayersAbove(std::string_view name, std::int64_t value);
  std::vector<Row> Collect(std::string_view sql, std::string_view name, std::int64_t value,
                           std::int64_t seq_or_limit, int limit);
  std::int64_t RankOf(std::string_view name, const Standing& standing);
  std::vector<LeaderboardEntry> AroundRanked(std::string_view name, const std::string& player_id,
                                             const Standing& standing, int max_count);
  std::vector<LeaderboardEntry> AroundUnranked(std::string_view name, const std::string& player_id,
                                               int max_count);

  Store& store_;
};

}  // namespace dustup::services::backend
