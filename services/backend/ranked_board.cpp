/*
 * Keeps entries sorted in blocks and counts them through a tree of the block sizes. A lookup finds
 * its block by binary search over the blocks' last entries, then the place inside it; SizeBefore
 * turns the block into a rank, and Range goes the other way, from rank to block. Grow adjusts the
 * tree while the number of blocks stays the same, and Reindex rebuilds it when that number
 * changes. No block is left empty.
 */
#include "services/backend/ranked_board.h"

#include <algorithm>

namespace dustup::services::backend {

// A strict total order: two entries tie only when value, seq and player all match. Erase therefore
// needs the exact value and seq the entry was inserted with.
bool RankedBoard::Ahead(const Entry& a, const Entry& b) {
  if (a.value != b.value) return a.value > b.value;
  if (a.seq != b.seq) return a.seq < b.seq;
  return a.player < b.player;
}

void RankedBoard::Assign(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(), Ahead);
  blocks_.clear();
  // Blocks start half full to leave room for inserts: 600 entries become blocks of 256, 256 and
  // 88.
  const std::size_t chunk = kSplitAt / 2;
  for (std::size_t at = 0; at < entries.size(); at += chunk) {
    const std::size_t end = std::min(entries.size(), at + chunk);
    blocks_.emplace_back(entries.begin() + static_cast<std::ptrdiff_t>(at),
                         entries.begin() + static_cast<std::ptrdiff_t>(end));
  }
  size_ = static_cast<std::int64_t>(entries.size());
  Reindex();
}

void RankedBoard::Reindex() {
  tree_.assign(blocks_.size() + 1, 0);
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    std::size_t node = i + 1;
    tree_[node] += static_cast<std::int64_t>(blocks_[i].size());
    // Adding the lowest set bit gives the parent, so node 6 passes its sum to node 8. Block sizes
    // 3, 5, 2, 4 give nodes 1 to 4 the sums 3, 8, 2, 14.
    const std::size_t parent = node + (node & (~node + 1));
    if (parent < tree_.size()) tree_[parent] += tree_[node];
  }
}

void RankedBoard::Grow(std::size_t block, std::int64_t delta) {
  for (std::size_t node = block + 1; node < tree_.size(); node += node & (~node + 1)) {
    tree_[node] += delta;
  }
  size_ += delta;
}

std::int64_t RankedBoard::SizeBefore(std::size_t block) const {
  std::int64_t sum = 0;
  for (std::size_t node = block; node > 0; node -= node & (~node + 1)) sum += tree_[node];
  return sum;
}

// The first block whose last entry does not rank ahead of the entry; the last block
// when every block ends ahead of it.
std::size_t RankedBoard::BlockFor(const Entry& entry) const {
  std::size_t low = 0;
  std::size_t high = blocks_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (Ahead(blocks_[middle].back(), entry)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // Needs at least one block, or the subtraction wraps; the callers check for that first.
  return std::min(low, blocks_.size() - 1);
}

void RankedBoard::Insert(const Entry& entry) {
  if (blocks_.empty()) {
    blocks_.push_back({entry});
    size_ = 1;
    Reindex();
    return;
  }
  const std::size_t block = BlockFor(entry);
  std::vector<Entry>& entries = blocks_[block];
  entries.insert(std::lower_bound(entries.begin(), entries.end(), entry, Ahead), entry);
  if (entries.size() < kSplitAt) {
    Grow(block, 1);
    return;
  }
  // A block that reaches 512 splits into two of 256. Later blocks shift by one, so the tree is
  // rebuilt, and the insert into blocks_ invalidates the entries reference.
  std::vector<Entry> upper(entries.begin() + static_cast<std::ptrdiff_t>(kSplitAt / 2),
                           entries.end());
  entries.resize(kSplitAt / 2);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block + 1), std::move(upper));
  ++size_;
  Reindex();
}

bool RankedBoard::Erase(const Entry& entry) {
  if (blocks_.empty()) return false;
  const std::size_t block = BlockFor(entry);
  std::vector<Entry>& entries = blocks_[block];
  auto found = std::lower_bound(entries.begin(), entries.end(), entry, Ahead);
  if (found == entries.end() || Ahead(entry, *found)) return false;
  entries.erase(found);
  if (!entries.empty()) {
    Grow(block, -1);
    return true;
  }
  // BlockFor calls back() on the blocks it probes, so an emptied one must go.
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block));
  --size_;
  Reindex();
  return true;
}

std::int64_t RankedBoard::RankOf(const Entry& entry) const {
  if (blocks_.empty()) return 0;
  const std::size_t block = BlockFor(entry);
  const std::vector<Entry>& entries = blocks_[block];
  auto at = std::lower_bound(entries.begin(), entries.end(), entry, Ahead);
  return SizeBefore(block) + (at - entries.begin());
}

std::vector<RankedBoard::Entry> RankedBoard::Range(std::int64_t start, std::int64_t count) const {
  std::vector<Entry> out;
  if (start < 0 || count <= 0 || start >= size_) return out;
  // Walk down the Fenwick tree to the block holding rank `start`.
  std::size_t node = 0;
  std::int64_t rest = start;
  std::size_t step = 1;
  while (step * 2 < tree_.size()) step *= 2;
  for (; step > 0; step /= 2) {
    // With block sizes 3, 5, 2, 4 and start 9, node 4 (14) is too large, node 2 (8) is taken and
    // leaves rest 1, and node 3 (2) is too large. That is block 2, entry 1.
    if (node + step < tree_.size() && tree_[node + step] <= rest) {
      node += step;
      rest -= tree_[node];
    }
  }
  out.reserve(static_cast<std::size_t>(std::min(count, size_ - start)));
  for (std::size_t block = node; block < blocks_.size() && static_cast<std::int64_t>(out.size()) < count;
       ++block) {
    const std::vector<Entry>& entries = blocks_[block];
    for (std::size_t i = static_cast<std::size_t>(rest);
         i < entries.size() && static_cast<std::int64_t>(out.size()) < count; ++i) {
      out.push_back(entries[i]);
    }
    rest = 0;
  }
  return out;
}

}  // namespace dustup::services::backend
