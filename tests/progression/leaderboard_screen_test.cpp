/*
 * Checks how leaderboard answers become rows: which rows show, how they are numbered and outlined,
 * and when the local player gets a separate row below a list. The parameterized suite ranks four
 * players under different record limits and compares both lists with the expected row of the local
 * player. It also reads the client's request log, since the separate row costs one extra query per
 * list. A second fixture builds a single row in a bare world, without phone or backend, to check
 * name shaping and refilling.
 */
#include <gtest/gtest.h>

#include "progression/leaderboard_entry.h"
#include "tests/social/social_phone.h"

namespace dustup::testing {
namespace {

// The limit is stored as text, so a limit of 2 goes in as "2".
core::TitleContent TitleWithRecords(int maxRecords) {
  core::TitleContent title = DefaultTitle();
  title.title_data["LeaderboardMaxRecords"] = std::to_string(maxRecords);
  // Only the test's players are ranked: the computer opponents' accounts stay out.
  title.accounts.clear();
  return title;
}

// Dereferences without a check, so the object must carry a LeaderboardEntry.
LeaderboardEntry& Row(const engine::Ref<engine::GameObject>& row) { return *row->GetComponent<LeaderboardEntry>(); }

struct BoardCase {
  const char* name;
  // A limit below four, the number of ranked players, can push the local player out of a list.
  int maxRecords;
  int localKills;
  int killsRow;   // the local player's row in the kills list, -1: not listed
  int silverRow;  // the same in the silver list
};

// Three rivals with more silver than the local player's 1000 and 10, 20, 30 kills.
class Leaderboards : public ::testing::TestWithParam<BoardCase> {
 protected:
  // The limit has to be in the title when the services are constructed, so this is a constructor
  // and not a SetUp. The phone member is already built when the body runs, but it starts only
  // after the four players are registered.
  Leaderboards() : services_({}, TitleWithRecords(GetParam().maxRecords)) {
    services_.Player("rival-a", "Abel", {{"Kills", 30}, {"Silver", 7000}});
    services_.Player("rival-b", "Bess", {{"Kills", 20}, {"Silver", 6000}});
    services_.Player("rival-c", "Cole", {{"Kills", 10}, {"Silver", 5000}});
    services_.Player("local-phone", "Local", {{"Kills", GetParam().localKills}});
    phone_.StartReturning();
  }

  SocialServices services_;
  SocialPhone phone_{services_, "local-phone"};
};

TEST_P(Leaderboards, TheLocalPlayersRowIsOutlinedOrShownBelowTheList) {
  const BoardCase& c = GetParam();
  LeaderboardManager& board = phone_.leaderboards();
  // Holds references into the board, so one loop can check both lists without copying their rows.
  struct List {
    const std::vector<engine::Ref<engine::GameObject>>& rows;
    const engine::Ref<engine::GameObject>& own;
    int localRow;
    const char* statistic;
  };
  for (const List& list : {List{board.LeaderboardRecordsKills, board.LeaderboardPlayerOutKills, c.killsRow, "Kills"},
                           List{board.LeaderboardRecordSilver, board.LeaderboardPlayerOutSilver, c.silverRow, "Silver"}}) {
    SCOPED_TRACE(list.statistic);
    // Four players are ranked: a limit of 50 lists 4 rows, a limit of 2 lists 2.
    const int listed = std::min(c.maxRecords, 4);
    // Runs over the whole row pool, because rows past the listed ones must be hidden.
    for (int i = 0; i < static_cast<int>(list.rows.size()); ++i) {
      ASSERT_EQ(ProfilePhone::Shown(list.rows[i]), i < listed) << "row " << i;
      if (i >= listed) continue;
      const LeaderboardEntry& row = Row(list.rows[i]);
      EXPECT_EQ(row.PositionText->text, std::to_string(i + 1));
      EXPECT_EQ(row.IsLocalPlayer, i == list.localRow) << row.PlayerName;
      EXPECT_EQ(row.EntryOutline->effectColor, i == list.localRow ? LeaderboardEntry::kWhite : LeaderboardEntry::kBlack);
    }
    // The own row below the list only for a list the player is not in, from a query
    // around the player.
    const bool outside = list.localRow < 0;
    EXPECT_EQ(ProfilePhone::Shown(list.own), outside);
    // The log is checked for absence too: a player already in the list must cause no extra query.
    EXPECT_EQ(phone_.client->Count(std::string("GetLeaderboardAroundPlayer ") + list.statistic), outside ? 1u : 0u);
    if (outside) {
      EXPECT_EQ(Row(list.own).NameText->text, "Local");
      EXPECT_TRUE(Row(list.own).IsLocalPlayer);
      EXPECT_EQ(Row(list.own).EntryOutline->effectColor, LeaderboardEntry::kWhite);
      EXPECT_EQ(Row(list.own).PositionText->text, "4");  // fourth of four in both lists
    }
  }
  const int killsAround = phone_.client->IndexOf("GetLeaderboardAroundPlayer Kills");
  const int silverAround = phone_.client->IndexOf("GetLeaderboardAroundPlayer Silver");
  // The order matters just when both queries were sent; a negative index means that a query is not
  // in the log.
  if (killsAround >= 0 && silverAround >= 0) {
    EXPECT_LT(killsAround, silverAround);
  }
}

// With 25 kills the local player stands between 30 and 20, which is row 1, and the 1000 silver put
// them last, in row 3. With a limit of 2, 5 kills miss the list while 40 kills lead it in row 0;
// the silver list is missed either way.
INSTANTIATE_TEST_SUITE_P(Cases, Leaderboards,
                         ::testing::Values(BoardCase{"InBothLists", 50, 25, 1, 3},
                                           BoardCase{"InNeitherList", 2, 5, -1, -1},
                                           BoardCase{"OnlyInTheKillsList", 2, 40, 0, -1}),
                         [](const auto& p) { return std::string(p.param.name); });

class LeaderboardRow : public ::testing::Test {
 protected:
  // The shaper is installed before a row is built or filled, as filling a row shapes its name.
  void SetUp() override {
    world_.SetShaper(std::make_shared<platform::ArabicTextShaper>());
    engine::World::Build build(world_);
    parent_ = &world_.CreateGameObject("List");
  }
  engine::World world_;
  // Keeps the world current for the whole test; it follows world_ because it refers to it.
  engine::World::Scope scope_{world_};
  engine::GameObject* parent_ = nullptr;
};

TEST_F(LeaderboardRow, ShapesNamesAndKeepsTheLastNameWhenTheNewOneIsEmpty) {
  LeaderboardEntry& row = LeaderboardEntry::Build(world_, "Row", *parent_);
  const std::string arabic = "سالم";
  // Positions come in counted from zero: 6 is shown as 7.
  row.FillLeaderboardEntry("id-1", arabic, 6, 42, false);
  EXPECT_EQ(row.NameText->text, platform::ArabicTextShaper().Shape(arabic));
  EXPECT_NE(row.NameText->text, arabic);
  EXPECT_EQ(row.PositionText->text, "7");
  EXPECT_EQ(row.ValueText->text, "42");
  // The empty name leaves the old text standing, while the id and the outline already belong to
  // the new player.
  row.FillLeaderboardEntry("id-2", "", 0, 5, true);
  EXPECT_EQ(row.NameText->text, platform::ArabicTextShaper().Shape(arabic));
  EXPECT_EQ(row.PlayfabID, "id-2");
  EXPECT_EQ(row.EntryOutline->effectColor, LeaderboardEntry::kWhite);
}

}  // namespace
}  // namespace dustup::testing
