/*
 * Checks the order of leaderboards, the window around one player, and the reading back of
 * statistics, all through the core's public calls. Board signs up players and writes their scores
 * one after another, and Describe turns a result into one line of text, so a test can compare a
 * whole board at once. Several tests hold the two queries against each other: a position reported
 * by the around query must name the same player in the top list. The order of writes matters,
 * since it settles ties.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

class LeaderboardTest : public BackendFixture {
 protected:
  // Players "p0", "p1", ... each write their score in this order.
  void Board(const std::vector<std::int32_t>& scores) {
    // Player i has written a score before player i+1 exists, so equal scores rank by index: {70,
    // 70} gives p0, then p1.
    for (std::size_t i = 0; i < scores.size(); ++i) {
      // Appended rather than "p" + …: GCC 12 at -O3 warns falsely about the operator.
      std::string name = "p";
      name += std::to_string(i);
      std::string device = "device-";
      device += name;
      std::string id;
      tickets_.push_back(NewPlayer(device, &id));
      ids_[id] = name;
      ASSERT_TRUE(core_->UpdateDisplayName(tickets_.back(), "name-" + name).ok());
      Score(i, scores[i]);
    }
  }

  void Score(std::size_t player, std::int32_t value) {
    // A failed ASSERT leaves only this helper, not the test that called it; the test still counts
    // as failed.
    ASSERT_TRUE(core_->UpdateStatistics(tickets_[player], {{"Score", value}}).ok());
  }

  // "p4@0=90 p1@1=70 ..." so a failure shows the whole board.
  std::string Describe(const Result<std::vector<LeaderboardEntry>>& board) {
    // A refused query becomes its error text, so the comparison fails and shows why.
    if (!board.ok()) return DescribeError(board.error());
    std::string text;
    for (const LeaderboardEntry& entry : board.value()) {
      if (!text.empty()) text += ' ';
      // An id missing from ids_ prints as an empty name, as in "@3=0", so players made outside
      // Board need an entry of their own.
      text += ids_[entry.player_id] + "@" + std::to_string(entry.position) + "=" +
              std::to_string(entry.value);
    }
    return text;
  }

  // Indexed by player number: tickets_[i] belongs to "p" + i.
  std::vector<std::string> tickets_;
  // From the id the core hands out to the short name used in expected strings.
  std::map<std::string, std::string> ids_;
};

TEST_F(LeaderboardTest, TopIsHighestFirstAndEarlierAmongEquals) {
  Board({50, 70, 70, 30, 90});
  EXPECT_EQ(Describe(core_->GetLeaderboard(tickets_[0], "Score", 0, 10)),
            "p4@0=90 p1@1=70 p2@2=70 p0@3=50 p3@4=30");
  // Starting at 2 skips p4 and p1, and positions still count from the top of the board, not of the
  // page.
  EXPECT_EQ(Describe(core_->GetLeaderboard(tickets_[0], "Score", 2, 2)), "p2@2=70 p0@3=50");
  // A start past the last of five entries is an empty page, not an error.
  EXPECT_EQ(Describe(core_->GetLeaderboard(tickets_[0], "Score", 9, 5)), "");
}

TEST_F(LeaderboardTest, ReachingAValueAgainPutsYouBehindThoseAlreadyThere) {
  Board({70, 70});
  Score(0, 70);  // the same value again keeps the place
  EXPECT_EQ(Describe(core_->GetLeaderboard(tickets_[0], "Score", 0, 10)), "p0@0=70 p1@1=70");
  // Going to 71 and back counts as a new arrival at 70, so p0 now stands behind p1, who never
  // left.
  Score(0, 71);
  Score(0, 70);
  EXPECT_EQ(Describe(core_->GetLeaderboard(tickets_[0], "Score", 0, 10)), "p1@0=70 p0@1=70");
}

// The window starts (max - 1) / 2 places above the player and is then pushed back inside the
// board. For p5 and 5 that is 5 - 2 = 3, so 3 to 7; for 4 it is 5 - 1 = 4, so 4 to 7, with the
// spare place below. For p1 and 5 it would be -1 and becomes 0 to 4; for p10 it would be 8 and
// becomes 6 to 10. A max above the board's size gives all 11.
TEST_F(LeaderboardTest, AroundThePlayerCentresItAndFillsFromTheLongerSide) {
  Board({100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0});
  struct Case {
    std::size_t player;
    int max;
    std::string expected;
  };
  const Case cases[] = {
      {5, 5, "p3@3=70 p4@4=60 p5@5=50 p6@6=40 p7@7=30"},
      {5, 4, "p4@4=60 p5@5=50 p6@6=40 p7@7=30"},
      {5, 1, "p5@5=50"},
      {0, 5, "p0@0=100 p1@1=90 p2@2=80 p3@3=70 p4@4=60"},
      {1, 5, "p0@0=100 p1@1=90 p2@2=80 p3@3=70 p4@4=60"},
      {10, 5, "p6@6=40 p7@7=30 p8@8=20 p9@9=10 p10@10=0"},
      {9, 3, "p8@8=20 p9@9=10 p10@10=0"},
      {3, 50,
       "p0@0=100 p1@1=90 p2@2=80 p3@3=70 p4@4=60 p5@5=50 p6@6=40 p7@7=30 p8@8=20 "
       "p9@9=10 p10@10=0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(core_->GetLeaderboardAroundPlayer(tickets_[c.player], "Score", "", c.max)),
              c.expected)
        << "around p" << c.player << " max " << c.max;
  }
}

TEST_F(LeaderboardTest, AroundAndTopAgreeOnTies) {
  Board({10, 10, 10, 10, 10, 10, 5});
  // Room for 10 holds all seven players, so an entry's position is also its index in this list.
  auto top = core_->GetLeaderboard(tickets_[0], "Score", 0, 10);
  ASSERT_TRUE(top.ok());
  for (std::size_t i = 0; i < tickets_.size(); ++i) {
    auto around = core_->GetLeaderboardAroundPlayer(tickets_[i], "Score", "", 3);
    ASSERT_TRUE(around.ok());
    for (const LeaderboardEntry& entry : around.value()) {
      const LeaderboardEntry& same = top->at(static_cast<std::size_t>(entry.position));
      EXPECT_EQ(entry.player_id, same.player_id) << "position " << entry.position;
      EXPECT_EQ(entry.value, same.value);
    }
  }
  // p3 sits inside the six-way tie, and its neighbours are still the players who wrote just before
  // and after it.
  EXPECT_EQ(Describe(core_->GetLeaderboardAroundPlayer(tickets_[3], "Score", "", 3)),
            "p2@2=10 p3@3=10 p4@4=10");
}

TEST_F(LeaderboardTest, RanksStayRightThroughManyRewrites) {
  Board(std::vector<std::int32_t>(40, 0));
  // A fixed seed, so a failure comes back on the next run.
  std::mt19937 random(3);
  std::uniform_int_distribution<std::size_t> player(0, tickets_.size() - 1);
  // Seven values shared by 40 players keep the ties long, about six to a value, and some writes
  // repeat the value already held.
  std::uniform_int_distribution<int> value(0, 6);
  for (int i = 0; i < 400; ++i) Score(player(random), value(random));
  auto top = core_->GetLeaderboard(tickets_[0], "Score", 0, 100);
  ASSERT_TRUE(top.ok());
  // Nobody may be lost or doubled by the rewrites; it also keeps the lookup by position below in
  // range.
  ASSERT_EQ(top->size(), tickets_.size());
  for (std::size_t i = 0; i < tickets_.size(); ++i) {
    // A window of one is the player alone, so front() is that player's own entry and its position
    // the rank under test.
    auto around = core_->GetLeaderboardAroundPlayer(tickets_[i], "Score", "", 1);
    ASSERT_TRUE(around.ok());
    const LeaderboardEntry& me = around->front();
    EXPECT_EQ(top->at(static_cast<std::size_t>(me.position)).player_id, me.player_id);
  }
}

TEST_F(LeaderboardTest, RanksHoldAcrossTheWholeValueRange) {
  // Values on both sides of every byte boundary, negative ones included.
  const std::vector<std::int32_t> values = {
      0,           -1,       1,    255,  256,        65535,           65536,
      16777215,    16777216, -256, -257, 2147483647, -2147483647 - 1, 2147483646,
      -2147483647, 1000,     999};
  Board(values);
  auto top = core_->GetLeaderboard(tickets_[0], "Score", 0, 100);
  ASSERT_TRUE(top.ok());
  // Neighbours in order mean the whole list is in order; a value compared as unsigned would put
  // the negative ones on top.
  for (std::size_t i = 1; i < top->size(); ++i) EXPECT_GE(top->at(i - 1).value, top->at(i).value);
  for (std::size_t i = 0; i < tickets_.size(); ++i) {
    auto around = core_->GetLeaderboardAroundPlayer(tickets_[i], "Score", "", 1);
    ASSERT_TRUE(around.ok());
    // The value must come back unchanged, the smallest and largest 32-bit ones included, before
    // its rank is compared.
    EXPECT_EQ(around->front().value, values[i]);
    EXPECT_EQ(top->at(static_cast<std::size_t>(around->front().position)).player_id,
              around->front().player_id)
        << "value " << values[i];
  }
}

TEST_F(LeaderboardTest, AroundAnotherPlayerById) {
  Board({30, 20, 10});
  std::string p2_id;
  // ids_ runs from id to name, so finding p2's id means searching it.
  for (const auto& [id, name] : ids_) {
    if (name == "p2") p2_id = id;
  }
  // p2 is last of three, so the window of two slides up to positions 1 and 2; the caller, p0, is
  // not in it.
  EXPECT_EQ(Describe(core_->GetLeaderboardAroundPlayer(tickets_[0], "Score", p2_id, 2)),
            "p1@1=20 p2@2=10");
  auto missing = core_->GetLeaderboardAroundPlayer(tickets_[0], "Score", "NOSUCHPLAYER", 2);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ErrorCode::AccountNotFound);
}

TEST_F(LeaderboardTest, APlayerWithoutTheStatisticStandsLastAtZero) {
  Board({30, 20, 10});
  std::string id;
  std::string newcomer = NewPlayer("device-new", &id);
  // Made without Board, so the name has to be entered by hand for Describe.
  ids_[id] = "new";
  // Three players hold the statistic, so the newcomer is placed at 3, after them, and the window
  // of three reaches up to position 1.
  EXPECT_EQ(Describe(core_->GetLeaderboardAroundPlayer(newcomer, "Score", "", 3)),
            "p1@1=20 p2@2=10 new@3=0");
  // With no holders at all the same rule gives position 0.
  EXPECT_EQ(Describe(core_->GetLeaderboardAroundPlayer(newcomer, "Nothing", "", 3)), "new@0=0");
  // Standing there does not put the newcomer on the board itself.
  EXPECT_EQ(Describe(core_->GetLeaderboard(newcomer, "Score", 0, 10)), "p0@0=30 p1@1=20 p2@2=10");
}

TEST_F(LeaderboardTest, EntriesCarryDisplayNames) {
  Board({5});
  auto top = core_->GetLeaderboard(tickets_[0], "Score", 0, 1);
  ASSERT_TRUE(top.ok());
  ASSERT_EQ(top->size(), 1u);
  EXPECT_EQ(top->front().display_name, "name-p0");
}

TEST_F(LeaderboardTest, ARenameShowsOnTheBoardsAndAFailedOneDoesNot) {
  Board({5, 3});
  ASSERT_TRUE(core_->UpdateDisplayName(tickets_[1], "Renamed").ok());
  // Differs from the other player's new name only in case, so names must be unique regardless of
  // case.
  ASSERT_FALSE(core_->UpdateDisplayName(tickets_[0], "renamed").ok());  // taken
  auto top = core_->GetLeaderboard(tickets_[0], "Score", 0, 2);
  ASSERT_TRUE(top.ok());
  ASSERT_EQ(top->size(), 2u);
  // The refused rename must leave the old name in place.
  EXPECT_EQ(top->at(0).display_name, "name-p0");
  EXPECT_EQ(top->at(1).display_name, "Renamed");
  auto around = core_->GetLeaderboardAroundPlayer(tickets_[0], "Score", "", 1);
  ASSERT_TRUE(around.ok());
  EXPECT_EQ(Describe(around), "p0@0=5");
}

TEST_F(LeaderboardTest, BadQueriesAreRefusedAndLongOnesCapped) {
  Board(std::vector<std::int32_t>(120, 1));
  auto capped = core_->GetLeaderboard(tickets_[0], "Score", 0, 1000);
  ASSERT_TRUE(capped.ok());
  // 120 players stand on the board, yet a request for 1000 succeeds with 100: a long query is
  // shortened, not refused.
  EXPECT_EQ(capped->size(), 100u);
  struct Case {
    std::string name;
    int start;
    int max;
  };
  // A max of zero and a negative start are errors, unlike a start past the end, which gives an
  // empty page.
  for (const Case& c : {Case{"Score", 0, 0}, Case{"Score", -1, 5}, Case{"", 0, 5}}) {
    auto result = core_->GetLeaderboard(tickets_[0], c.name, c.start, c.max);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::InvalidArgument);
  }
}

using StatisticsTest = BackendFixture;

TEST_F(StatisticsTest, WritesAreReadBackByName) {
  std::string ticket = NewPlayer("device-a");
  ASSERT_TRUE(
      core_->UpdateStatistics(ticket, {{"Kills", 0}, {"Deaths", 0}, {"FastestKill", 57}}).ok());
  // A write touches only the names it carries: Kills goes from 0 to 1, Silver is added, Deaths and
  // FastestKill stay.
  ASSERT_TRUE(core_->UpdateStatistics(ticket, {{"Kills", 1}, {"Silver", -5}}).ok());
  auto read = core_->GetStatistics(ticket, {"Kills", "FastestKill", "Silver", "Absent"});
  ASSERT_TRUE(read.ok());
  // Absent is left out rather than returned as 0, and the rest come in the order asked.
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ(read->at(0).name, "Kills");
  EXPECT_EQ(read->at(0).value, 1);
  EXPECT_EQ(read->at(1).value, 57);
  EXPECT_EQ(read->at(2).value, -5);
  // An empty list of names asks for all of them: Kills, Deaths, FastestKill and Silver.
  auto all = core_->GetStatistics(ticket, {});
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 4u);
}

}  // namespace
}  // namespace dustup::services::backend::testing
