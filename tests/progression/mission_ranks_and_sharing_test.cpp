/*
 * Covers missions whose progress comes from outside a duel: leaderboard ranks, sharing the game
 * and following its social page. The rank tests hand rows straight to the missions manager, then
 * have it read the stored missions, and compare the entry on screen with the stored progress. The
 * sharing tests press the mission's button, check what the share sheet or browser received, and
 * run the clock across a five second delay before the mission counts.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "tests/progression/progression_phone.h"

namespace dustup::testing {
namespace {

using Row = MissionsManager::LeaderboardRow;

// In the same order as RankCase::counts, which is read with the same index.
const char* const kRankMissions[] = {"Varnock Master 1", "Varnock Master 2", "Varnock Master 3", "Varnock Master 4",
                                     "Varnock Master 5"};

struct RankCase {
  const char* name;
  std::vector<Row> kills;
  std::vector<Row> silver;
  // Counts per rank mission, from "Varnock Master 1" (top 100) to "Varnock Master 5" (first).
  std::vector<int> counts;
  // Makes a failing case print its name and not the bytes of its vectors.
  friend void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }
};

class LeaderboardRanks : public ::testing::TestWithParam<RankCase> {
 protected:
  void SetUp() override {
    phone_.StartAndLoad();
    // Limits above one, so that a rank counted from both boards shows twice.
    for (const char* name : kRankMissions) {
      // The limit is held twice, by the entry and by the progress record of the same name, and
      // both are raised so that neither completes the mission at one.
      phone_.Entry(name).Limit = 10.0f;
      for (auto& record : phone_.progress().Missions) {
        if (record.Name == name) record.Limit = 10;
      }
    }
  }

  EmbeddedBackend embedded_;
  ProgressionPhone phone_{embedded_};
};

TEST_P(LeaderboardRanks, CountTheLocalPlayersRowsWhenTheMissionsLoad) {
  const RankCase& c = GetParam();
  // The flag tells the boards apart: false for kills, true for silver. The rows go in before the
  // check, which counts them once the missions have been read.
  phone_.missions().LeaderboardRowsShown(false, c.kills);
  phone_.missions().LeaderboardRowsShown(true, c.silver);
  phone_.missions().CheckForNewStats();
  phone_.Run(0.2f);
  for (std::size_t i = 0; i < std::size(kRankMissions); ++i) {
    // Progress is compared on the entry and in the backend, so a count that was never saved fails
    // as well.
    EXPECT_EQ(phone_.Entry(kRankMissions[i]).ProgressNumber, static_cast<float>(c.counts[i])) << kRankMissions[i];
    EXPECT_EQ(phone_.StoredProgress(kRankMissions[i]), c.counts[i]) << kRankMissions[i];
  }
}

// Bounds are inclusive, so rank 100 counts and 101 does not. In the mixed case rank 5 in kills
// meets the top 100, 50, 10 and 5, and rank 30 in silver meets the top 100 and 50, which adds up
// to 2, 2, 1, 1, 0. Rows of other players add nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, LeaderboardRanks,
    ::testing::Values(RankCase{"First", {{1, true}}, {}, {1, 1, 1, 1, 1}},
                      RankCase{"Fifth", {{5, true}}, {}, {1, 1, 1, 1, 0}},
                      RankCase{"Tenth", {{10, true}}, {}, {1, 1, 1, 0, 0}},
                      RankCase{"Fiftieth", {{50, true}}, {}, {1, 1, 0, 0, 0}},
                      RankCase{"Hundredth", {{100, true}}, {}, {1, 0, 0, 0, 0}},
                      RankCase{"BelowTheHundred", {{101, true}}, {}, {0, 0, 0, 0, 0}},
                      RankCase{"OnlyOthersRows", {{1, false}, {2, false}}, {{1, false}}, {0, 0, 0, 0, 0}},
                      RankCase{"FifthInKillsThirtiethInSilver", {{4, false}, {5, true}}, {{30, true}}, {2, 2, 1, 1, 0}},
                      RankCase{"NoBoardShown", {}, {}, {0, 0, 0, 0, 0}}),
    [](const auto& i) { return std::string(i.param.name); });

class Sharing : public ::testing::Test {
 protected:
  void SetUp() override {
    phone_.StartAndLoad();
    phone_.OpenMissions();
  }
  EmbeddedBackend embedded_;
  ProgressionPhone phone_{embedded_};
};

TEST_F(Sharing, TheShareSheetGetsTheShareTextAndTheMissionCountsFiveSecondsLater) {
  ASSERT_TRUE(phone_.Press("Share Our Favourite"));
  ASSERT_EQ(phone_.share->Shared().size(), 1u);
  EXPECT_EQ(phone_.share->Shared()[0], std::string("How fast can you draw?\n #Varnock\n") + scenes::kGameSmartLink);
  // The two runs stop at 4.9 and 5.1 seconds, on either side of the delay.
  phone_.Run(4.9f);
  EXPECT_FALSE(phone_.Entry("Our Favourite").IsCompleted);
  phone_.Run(0.2f);
  EXPECT_TRUE(phone_.Entry("Our Favourite").IsCompleted);
  EXPECT_FALSE(ProfilePhone::Shown(phone_.Entry("Our Favourite").ShareTheGameButton));
  EXPECT_EQ(phone_.StoredProgress("Our Favourite"), 1);
}

TEST_F(Sharing, TheBrowserOpensTheSocialPageAndTheMissionCountsFiveSecondsLater) {
  ASSERT_TRUE(phone_.Press("Follow Find Us"));
  EXPECT_EQ(phone_.browser->Opened(), std::vector<std::string>{scenes::kFollowUsAddress});
  phone_.Run(5.1f);
  EXPECT_TRUE(phone_.Entry("Find Us").IsCompleted);
  EXPECT_FALSE(ProfilePhone::Shown(phone_.Entry("Find Us").FollowUsButton));
  EXPECT_EQ(phone_.StoredProgress("Find Us"), 1);
}

TEST_F(Sharing, APhoneWithoutShareSheetOrBrowserStillCountsTheMissions) {
  // With both services removed the presses are logged, and the delayed counting goes on
  // regardless.
  phone_.world().SetService<platform::ShareSheet>(nullptr);
  phone_.world().SetService<platform::Browser>(nullptr);
  ASSERT_TRUE(phone_.Press("Share Our Favourite"));
  ASSERT_TRUE(phone_.Press("Follow Find Us"));
  EXPECT_TRUE(phone_.Logged("ShareNow: this phone has no share sheet"));
  EXPECT_TRUE(phone_.Logged("FollowUsOnInstagramButtonPressed: this phone has no browser"));
  // The two delays run side by side, so one wait covers both missions.
  phone_.Run(5.1f);
  EXPECT_TRUE(phone_.Entry("Our Favourite").IsCompleted);
  EXPECT_TRUE(phone_.Entry("Find Us").IsCompleted);
}

}  // namespace
}  // namespace dustup::testing
