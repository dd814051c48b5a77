#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/ranked_board.h"

namespace dustup::services::backend {

// Every leaderboard's standings in memory, beside the store they are rebuilt from, with
// the display names of the players on them, so a board is read without the store.
// Safe to call from several threads.
class Leaderboards {
 public:
  struct Standing {
    std::string board;
    std::string player_id;
    std::string display_name;
    std::int32_t value = 0;
    std::int64_t seq = 0;
  };

  // Every change carries the sequence number the store gave it, and one older than what
  // a player's standing or name already reflects is ignored: the same change may arrive
  // twice (from this server's own commit and from the store's log of changes) and in
  // either order with others, and the boards still end as the store has them.

  // The whole board as the store had it when its newest change was `through`.
  void Replace(const std::vector<Standing>& standings, std::int64_t through);
  // The name is the player's as of seq.
  void Set(const std::string& board, const std::string& player_id,
           const std::string& display_name, std::int32_t value, std::int64_t seq);
  void RemovePlayer(const std::string& player_id, std::int64_t seq);
  void SetDisplayName(const std::string& player_id, const std::string& display_name,
                      std::int64_t seq);

  std::vector<LeaderboardEntry> Top(std::string_view board, std::int64_t start, int count) const;
  // The player centred among up to max_count entries; nullopt when it has no standing.
  std::optional<std::vector<LeaderboardEntry>> Around(std::string_view board,
                                                      const std::string& player_id,
                                                      int max_count) const;
  std::int64_t Size(std::string_view board) const;

 private:
  struct Board {
    RankedBoard ranked;
    std::unordered_map<std::uint32_t, RankedBoard::Entry> by_player;
  };

  std::uint32_t Slot(const std::string& player_id);
  std::vector<LeaderboardEntry> Rows(const Board& board, std::int64_t start,
                                     std::int64_t count) const;
  const Board* Find(std::string_view board) const;

  mutable std::shared_mutex mutex_;
  std::map<std::string, Board, std::less<>> boards_;
  std::unordered_map<std::string, std::uint32_t> slots_;
  std::vector<std::string> ids_;
  std::vector<std::string> names_;
  std::vector<std::int64_t> name_seqs_;     // the change each name is as of
  std::vector<std::int64_t> removed_seqs_;  // the player's last removal, 0 for none
};

}  // namespace dustup::services::backend
