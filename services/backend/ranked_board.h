#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dustup::services::backend {

// The standings of one leaderboard, best first: the higher value, then whoever reached
// it earlier. An order-statistic structure: sorted blocks of a few hundred entries with
// a Fenwick tree of their sizes, so finding a standing's rank, the entry at a rank and
// inserting or removing one are O(log n) however many players share a value, and the
// neighbours of a rank lie next to each other in memory.
class RankedBoard {
 public:
  struct Entry {
    std::int32_t value = 0;
    std::int64_t seq = 0;  // when the value was reached; lower is earlier
    std::uint32_t player = 0;
  };

  // Best first: true when a ranks ahead of b.
  static bool Ahead(const Entry& a, const Entry& b);

  // Replaces the whole board, in any order.
  void Assign(std::vector<Entry> entries);
  void Insert(const Entry& entry);
  // False when the entry is not on the board.
  bool Erase(const Entry& entry);
  // 0 for the best; the entry must be on the board.
  std::int64_t RankOf(const Entry& entry) const;
  // Up to count entries from rank start on, best first.
  std::vector<Entry> Range(std::int64_t start, std::int64_t count) const;
  std::int64_t Size() const { return size_; }

 private:
  static constexpr std::size_t kSplitAt = 512;

  std::size_t BlockFor(const Entry& entry) const;
  std::int64_t SizeBefore(std::size_t block) const;
  void Grow(std::size_t block, std::int64_t delta);
  void Reindex();

  std::vector<std::vector<Entry>> blocks_;
  std::vector<std::int64_t> tree_;  // Fenwick tree over the block sizes, 1-based
  std::int64_t size_ = 0;
};

}  // namespace dustup::services::backend
