/*
 * Checks RankedBoard twice: by long random runs beside a sorted vector, and by one bulk load whose
 * order can be worked out by hand. In the random runs the board and the vector take the same
 * insert or removal at each step, then are compared by rank and by a short window of entries.
 */
#include "services/backend/ranked_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace dustup::services::backend::testing {
namespace {

using Entry = RankedBoard::Entry;

// The board against a plain sorted list, through enough inserts and removals to split
// blocks and empty them, on boards of few values (many ties) and of many.
class RankedBoardTest : public ::testing::TestWithParam<int> {};

// An ASSERT here leaves only this helper, so the calling test runs on after a mismatch. Players
// are numbered uniquely, so comparing the player alone identifies the entry.
void ExpectSame(const RankedBoard& board, const std::vector<Entry>& model) {
  ASSERT_EQ(board.Size(), static_cast<std::int64_t>(model.size()));
  const std::vector<Entry> all = board.Range(0, board.Size());
  ASSERT_EQ(all.size(), model.size());
  for (std::size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(all[i].player, model[i].player) << "at rank " << i;
  }
}

TEST_P(RankedBoardTest, AgreesWithASortedList) {
  const int spread = GetParam();
  std::mt19937 random(static_cast<unsigned>(spread));
  std::uniform_int_distribution<int> value(0, spread - 1);
  RankedBoard board;
  std::vector<Entry> model;
  std::int64_t seq = 0;
  std::uint32_t player = 0;
  for (int step = 0; step < 6000; ++step) {
    // Grow to about 3 000 entries, then shrink back to a few.
    const bool insert = model.empty() || (step < 4000 ? random() % 4 != 0 : random() % 4 == 0);
    if (insert) {
      // Each entry gets a new seq, so even with a spread of 1, where every value is 0, the order
      // has no true ties.
      Entry entry{value(random), ++seq, player++};
      board.Insert(entry);
      model.insert(std::lower_bound(model.begin(), model.end(), entry, RankedBoard::Ahead), entry);
    } else {
      const std::size_t at = random() % model.size();
      ASSERT_TRUE(board.Erase(model[at]));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (step % 500 == 0) ExpectSame(board, model);
    if (!model.empty()) {
      const std::size_t at = random() % model.size();
      ASSERT_EQ(board.RankOf(model[at]), static_cast<std::int64_t>(at));
      const std::vector<Entry> window = board.Range(static_cast<std::int64_t>(at), 7);
      // Near the end the window is cut short: rank 8 of 10 entries gives 2, not 7.
      const std::size_t expected = std::min<std::size_t>(7, model.size() - at);
      ASSERT_EQ(window.size(), expected);
      for (std::size_t i = 0; i < expected; ++i) ASSERT_EQ(window[i].player, model[at + i].player);
    }
  }
  ExpectSame(board, model);
}

INSTANTIATE_TEST_SUITE_P(Spreads, RankedBoardTest, ::testing::Values(1, 3, 1000000));

TEST(RankedBoard, AssignedInAnyOrderRanksBestFirstAndRefusesStrangers) {
  RankedBoard board;
  std::vector<Entry> entries;
  for (std::uint32_t i = 0; i < 1500; ++i) {
    entries.push_back({static_cast<std::int32_t>(i % 10), 1500 - static_cast<std::int64_t>(i), i});
  }
  board.Assign(entries);
  const std::vector<Entry> top = board.Range(0, 3);
  ASSERT_EQ(top.size(), 3u);
  // Value 9, reached earliest (highest i first, as seq counts down).
  EXPECT_EQ(top[0].player, 1499u);
  EXPECT_EQ(top[1].player, 1489u);
  // Value 9 and seq 1 belong to player 1499; the differing player alone must make the erase fail.
  EXPECT_FALSE(board.Erase({9, 1, 123456}));
  EXPECT_TRUE(board.Range(1500, 5).empty());
  EXPECT_TRUE(board.Range(-1, 5).empty());
}

}  // namespace
}  // namespace dustup::services::backend::testing
