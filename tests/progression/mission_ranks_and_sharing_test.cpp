#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>

#include "tests/progression/progression_phone.h"

namespace dustup::testing {
namespace {

// In the same order as RankCase::counts, which is read with the same index.
const char* const kRankMissions[] = {"Varnock Master 1", "Varnock Master 2", "Varnock Master 3", "Varnock Master 4",
                                     "Varnock Master 5"};

struct RankCase {
  const char* name;
  int killsAhead;   // rivals with more kills than the local player
  int silverAhead;  // rivals with more silver
  // Per rank mission, from "Varnock Master 1" (top 100) to "Varnock Master 5" (first).
  std::vector<int> counts;
  // Makes a failing case print its name and not the bytes of its vectors.
  friend void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }
};

core::TitleContent TitleWithoutComputers() {
  core::TitleContent title = DefaultTitle();
  title.accounts.clear();
  return title;
}

// The player's rows on the two boards the menu reads at start-up count for the rank
// missions when the missions load.
class LeaderboardRanks : public ::testing::TestWithParam<RankCase> {
 protected:
  void Account(const std::string& device, const std::string& name, std::vector<core::StatisticValue> stats) {
    auto login = embedded_.backend->LoginWithDevice({device, true});
    ASSERT_TRUE(login.ok());
    const std::string ticket = login.value().session_ticket;
    ASSERT_TRUE(embedded_.backend->UpdateDisplayName(ticket, name).ok());
    ASSERT_TRUE(embedded_.backend->UpdateStatistics(ticket, stats).ok());
  }

  EmbeddedBackend embedded_{TitleWithoutComputers()};
  ProgressionPhone phone_{embedded_};
};

TEST_P(LeaderboardRanks, CountTheLocalPlayersRowsWhenTheMissionsLoad) {
  const RankCase& c = GetParam();
  Account("phone-1", "Local", {{"Kills", 10}});
  for (int i = 0; i < std::max(c.killsAhead, c.silverAhead); ++i) {
    Account("rival-" + std::to_string(i), "Rival" + std::to_string(i),
            {{"Kills", i < c.killsAhead ? 1000 : 1}, {"Silver", i < c.silverAhead ? 10000000 : 0}});
  }
  phone_.StartAtMenu();
  phone_.Run(0.5f);
  if (ProfilePhone::Shown(phone_.ui().ChooseCharacterPopup)) {
    ASSERT_TRUE(phone_.Press("MaleCharacterButton"));
  }
  phone_.Run(3.0f);
  for (std::size_t i = 0; i < std::size(kRankMissions); ++i) {
    EXPECT_EQ(phone_.Entry(kRankMissions[i]).ProgressNumber, static_cast<float>(c.counts[i])) << kRankMissions[i];
    EXPECT_EQ(phone_.StoredProgress(kRankMissions[i]), c.counts[i]) << kRankMissions[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, LeaderboardRanks,
    ::testing::Values(RankCase{"FirstOnBoth", 0, 0, {1, 1, 1, 1, 1}},
                      RankCase{"FifthInKillsThirtiethInSilver", 4, 29, {1, 1, 1, 1, 0}},
                      RankCase{"TenthOnBoth", 9, 9, {1, 1, 1, 0, 0}},
                      RankCase{"OnlyThirtiethInSilver", 50, 29, {1, 1, 0, 0, 0}},
                      RankCase{"OnNeitherList", 50, 50, {0, 0, 0, 0, 0}}),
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
