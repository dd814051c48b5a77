/*
 * Checks how stored statistics become displayed figures, how leaderboard answers lead to further
 * reads, and how an account is turned into a computer opponent. The encoding and profile functions
 * are called directly, while the other tests use a phone whose startup has finished and whose
 * request list was then cleared. Some of those let the embedded backend answer during Run; others
 * hand a made-up answer straight to a success handler, which fixes its contents and order. Results
 * are read from shared instances such as ParticipantsData, AIManager and UIManager.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "backend/statistics_encoding.h"
#include "duel/ai_manager.h"
#include "duel/computer_opponent_profile.h"
#include "duel_net/participants_data.h"
#include "menu/ui_manager.h"
#include "progression/leaderboard_manager.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

using platform::BackendErrorCode;
using platform::PlayerLeaderboardEntry;

struct EncodingCase {
  int stored;
  float seconds;
};

TEST(StatisticsEncoding, FastestKillIsKeptInHundredthsWithTheFractionDropped) {
  for (const EncodingCase& c : {EncodingCase{57, 0.57f}, EncodingCase{0, 0.0f}, EncodingCase{118, 1.18f},
                                EncodingCase{2000, 20.0f}}) {
    EXPECT_FLOAT_EQ(statistics_encoding::DecodeFastestKill(c.stored), c.seconds) << c.stored;
  }
  // These values rule out both simple methods. Taken exactly, 0.57f times 100 is just under 57, so
  // cutting it off would give 56. Rounding to the nearest would turn 0.5699 into 57 and 1.999 into
  // 200. The encoding has to absorb the float error and still drop a real fraction.
  EXPECT_EQ(statistics_encoding::EncodeFastestKill(0.57f), 57);  // 0.57f is 0.569999...
  EXPECT_EQ(statistics_encoding::EncodeFastestKill(0.5699f), 56);
  EXPECT_EQ(statistics_encoding::EncodeFastestKill(1.999f), 199);
  EXPECT_EQ(statistics_encoding::EncodeFastestKill(0.5f), 50);
  // 1e12 seconds are 1e14 hundredths, far beyond an int. Converting such a float directly is
  // undefined, so the result has to be capped.
  EXPECT_EQ(statistics_encoding::EncodeFastestKill(1e12f), std::numeric_limits<int>::max());
}

TEST(StatisticsEncoding, AProfileWithoutStatisticsHasNoFastestKill) {
  const auto none = statistics_encoding::ReadOtherPlayerStats({});
  // A missing time reads as a very large number, since 0 would count as faster than any real kill.
  EXPECT_FLOAT_EQ(none.fastestKill, 9999999.0f);
  EXPECT_EQ(none.kills + none.deaths + none.silver + none.totalHealth + none.totalDamage, 0);
  const auto some = statistics_encoding::ReadOtherPlayerStats(
      {{"Kills", 4}, {"FastestKill", 57}, {"Silver", 1800}, {"TotalHealth", 1050}, {"Other", 9}});
  EXPECT_EQ(some.kills, 4);
  EXPECT_FLOAT_EQ(some.fastestKill, 0.57f);
  EXPECT_EQ(some.silver, 1800);
  EXPECT_EQ(some.totalHealth, 1050);
}

// Finishes a complete start before the test body, because the handlers draw on the catalogs,
// inventory and user data it loads. Clearing the requests afterwards makes the counts refer to the
// test's own calls.
class Statistics : public ::testing::Test {
 protected:
  void SetUp() override {
    phone_.StartAtMenu();
    phone_.Run(3.0f);
    phone_.client->requests.clear();
  }
  PlayFabManager& backend() { return phone_.backend(); }

  // Must stay above phone_, whose initializer uses it. Members are built in this order and
  // destroyed in reverse, so the backend also outlives the phone.
  EmbeddedBackend embedded_;
  ProfilePhone phone_{embedded_};
};

// The reads' own bounds, on a phone whose menu has no leaderboard screen to say which
// rows it already shows (the screen's rows are the leaderboard tests').
class StatisticsWithoutScreen : public Statistics {
 protected:
  void SetUp() override {
    Statistics::SetUp();
    {
      // The instance is looked up within a scope of this phone's world. The block closes that
      // scope before time runs on, and a new one is opened for the check.
      engine::World::Scope scope(phone_.world());
      if (LeaderboardManager* screen = LeaderboardManager::instance()) phone_.world().Destroy(screen->gameObject());
    }
    // Gives the world time to carry out the removal before the check that the instance is gone.
    phone_.Run(0.05f);
    engine::World::Scope scope(phone_.world());
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs with the
    // screen still present.
    ASSERT_EQ(LeaderboardManager::instance(), nullptr);
    phone_.client->requests.clear();
  }
};

TEST_F(Statistics, TheLocalPlayersRecordIsReadBeforeASearch) {
  backend().UpdatePlayerStats({{"FastestKill", 57}, {"Kills", 2}, {"Deaths", 5}});
  // Lets the write reach the backend first, so that the read below finds the new values.
  phone_.Run(0.1f);
  backend().FillLocalParticipantData();
  phone_.Run(0.1f);
  // Only three statistics are requested. The silver, gold, health, damage and gun checked below
  // must therefore come from what the phone already holds.
  EXPECT_EQ(phone_.client->requests.back(), "GetPlayerStatistics Kills,Deaths,FastestKill");
  const Participant& local = ParticipantsData::instance()->LocalPlayer;
  EXPECT_FLOAT_EQ(local.fastestKill, 0.57f);
  EXPECT_EQ(local.kills, 2);
  EXPECT_EQ(local.deaths, 5);
  EXPECT_EQ(local.silverCount, 1000);
  EXPECT_EQ(local.goldCount, 20);
  EXPECT_EQ(local.TotalHealth, 1000);
  EXPECT_EQ(local.TotalDamage, 200);
  EXPECT_EQ(local.selectedGun->itemID, "gun_rsilver");
  EXPECT_EQ(UIManager::instance()->LocalFastestKillText->text, "0.57s");
}

TEST_F(Statistics, ANewPlayersFirstReadShowsNoFastestKill) {
  backend().FillLocalParticipantData();
  phone_.Run(0.1f);
  const Participant& local = ParticipantsData::instance()->LocalPlayer;
  EXPECT_EQ(local.kills, 0);
  EXPECT_EQ(local.deaths, 0);
  // For the local player a missing time becomes 0 and is displayed as "--", unlike another
  // player's profile, where it is the large number.
  EXPECT_FLOAT_EQ(local.fastestKill, 0.0f);
  EXPECT_EQ(UIManager::instance()->LocalFastestKillText->text, "--");
}

TEST_F(Statistics, AnotherPlayersProfileOpensThePopupWithItsFigures) {
  backend().GetOtherPlayerStats("AINORMAL00000001");
  // Checked before any time has run: the popup opens with the call and is filled when the answer
  // arrives.
  EXPECT_TRUE(ProfilePhone::Shown(backend().PlayerInfoPopupObject));
  phone_.Run(0.1f);
  EXPECT_TRUE(phone_.Logged("GetOtherPlayerStatsSuccess"));
  // The log carries the stored integer, while the profile below holds the same figure decoded, 118
  // as 1.18.
  EXPECT_TRUE(phone_.Logged("stats: 118"));
  EXPECT_EQ(backend().LastOtherPlayer.PlayerID, "AINORMAL00000001");
  EXPECT_EQ(backend().LastOtherPlayer.Stats.kills, 14);
  EXPECT_FLOAT_EQ(backend().LastOtherPlayer.Stats.fastestKill, 1.18f);
  EXPECT_EQ(backend().LastOtherPlayer.Stats.totalHealth, 1050);
}

// The label names the case in test output, since the searched name may be empty or not plain
// ASCII.
struct SearchCase {
  std::string name;
  bool sent;
  const char* label;
  friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.label; }
};

// Takes the parameter through WithParamInterface because the fixture already derives from the
// framework's Test class; TestWithParam would add that base a second time.
class FriendSearch : public Statistics, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(FriendSearch, SendsNothingForFewerThanFourCharacters) {
  backend().GetStrangerUserAccountInfo(GetParam().name);
  phone_.Run(0.1f);
  EXPECT_EQ(phone_.client->Count("GetAccountInfo name:" + GetParam().name), GetParam().sent ? 1u : 0u);
  // The total is checked as well, so a refused name may not cause a request of another kind
  // either.
  EXPECT_EQ(phone_.client->requests.size(), GetParam().sent ? 1u : 0u);
}

// The limit counts UTF-16 units. Three Arabic letters take six bytes but are three units and are
// refused. Two characters outside the basic plane are two surrogate pairs, four units, and are
// sent.
INSTANTIATE_TEST_SUITE_P(Names, FriendSearch,
                         ::testing::Values(SearchCase{"abc", false, "three_letters"}, SearchCase{"", false, "empty"},
                                           SearchCase{"\xD8\xB9\xD9\x85\xD8\xB1", false, "three_arabic_letters"},
                                           SearchCase{"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true, "two_surrogate_pairs"},
                                           SearchCase{"abcd", true, "four_letters"}));

// An unknown name is an ordinary result of a search, so the failure is only logged, without the
// popups that a failed startup step brings up.
TEST_F(Statistics, AFriendSearchForAnUnknownNameFailsWithoutAPopup) {
  backend().GetStrangerUserAccountInfo("Nobody Here");
  phone_.Run(0.1f);
  EXPECT_TRUE(phone_.LoggedPrefix("GetStrangerUserAccountInfoFailed: AccountNotFound (1001)"));
  EXPECT_FALSE(ProfilePhone::Shown(backend().SomethingWentWrongPopup));
  EXPECT_FALSE(ProfilePhone::Shown(backend().NoInternetPopup));
}

TEST_F(Statistics, APlayerFoundByNameOpensTheirProfile) {
  backend().GetPlayerInfoByDisplayName("Dusty Pete");
  phone_.Run(0.2f);
  EXPECT_TRUE(phone_.Logged("GetPlayerInfoByDisplayNameSuccess"));
  // The search goes by name but the profile is kept by account id, so the id shows that the right
  // account was opened.
  EXPECT_EQ(backend().LastOtherPlayer.PlayerID, "AINORMAL00000001");
}

// --- Leaderboards ---

std::vector<PlayerLeaderboardEntry> Rows(std::initializer_list<const char*> ids) {
  std::vector<PlayerLeaderboardEntry> rows;
  int position = 0;
  // The id fills both text fields, positions count up from 0 and the last value is 10 in every
  // row. What the tests vary is who is listed.
  for (const char* id : ids) rows.push_back({id, id, position++, 10});
  return rows;
}

// Answers are handed to the handlers directly and no time runs, so the requests sent here stay
// unanswered and the list shows just what each answer triggers. The opening Kills call starts the
// pass that those answers belong to.
TEST_F(StatisticsWithoutScreen, APlayerInTheKillsTopButNotTheSilverTopAsksForTheSilverRowOnce) {
  const std::string me = backend().PlayfabPlayerID;
  backend().GetGlobalLeaderboard("Kills");
  phone_.client->requests.clear();
  backend().GetGlobalLeaderboardSuccess({Rows({"A", me.c_str()})});
  EXPECT_EQ(phone_.client->requests, std::vector<std::string>{"GetLeaderboard Silver"});
  // This second answer is taken as the Silver board. The player is not on it, so the row around
  // the player is requested for Silver, while Kills needs none.
  backend().GetGlobalLeaderboardSuccess({Rows({"A", "B"})});
  EXPECT_EQ(backend().Leaderboards.CurrentLeaderboardTypePlayer, LeaderboardType::Silver);
  EXPECT_EQ(phone_.client->Count("GetLeaderboardAroundPlayer Silver"), 1u);
  EXPECT_EQ(phone_.client->Count("GetLeaderboardAroundPlayer Kills"), 0u);
  EXPECT_EQ(phone_.client->Count("GetTitleNews 1"), 1u);
  // The row around the player does not hold the player: it is not asked for again.
  backend().GetPlayerLeaderboardSuccess({Rows({"C", "D"})});
  backend().GetPlayerLeaderboardSuccess({Rows({"C", "D"})});
  EXPECT_EQ(phone_.client->Count("GetLeaderboardAroundPlayer Silver"), 1u);
}

TEST_F(StatisticsWithoutScreen, AnEmptySilverBoardIsReadOnceAPass) {
  // With statistics writes failing, nothing can put a row on the Silver board during the test.
  phone_.client->FailAlways("UpdatePlayerStatistics", BackendErrorCode::InternalError);
  backend().GetGlobalLeaderboard("Kills");
  phone_.client->requests.clear();
  const std::string me = backend().PlayfabPlayerID;
  backend().GetGlobalLeaderboardSuccess({Rows({me.c_str()})});
  backend().GetGlobalLeaderboardSuccess({});
  backend().GetGlobalLeaderboardSuccess({});
  EXPECT_EQ(phone_.client->Count("GetLeaderboard Silver"), 1u);
  EXPECT_TRUE(phone_.Logged("GetGlobalLeaderboardSuccess: the Silver leaderboard is still empty; it is not read again"));
  // The Kills answer asks only for Silver. Each of the two empty Silver answers then moves on to
  // the news, so an empty board does not hold up the chain.
  EXPECT_EQ(phone_.client->Count("GetTitleNews 1"), 2u);
  // A new pass (a return to the menu) may read it again.
  backend().GetGlobalLeaderboard("Kills");
  backend().GetGlobalLeaderboardSuccess({Rows({me.c_str()})});
  // The list was not cleared in between, so this is one read from each pass.
  EXPECT_EQ(phone_.client->Count("GetLeaderboard Silver"), 2u);
}

TEST_F(StatisticsWithoutScreen, APlayerMissingFromTheKillsTopAsksForTheKillsRowFirst) {
  backend().GetGlobalLeaderboard("Kills");
  // Marks the Silver rows as present, so the Kills answer leads straight to the rows around the
  // player instead of another Silver read.
  backend().Leaderboards.SilverRowsShown = true;
  phone_.client->requests.clear();
  backend().GetGlobalLeaderboardSuccess({Rows({"A"})});
  EXPECT_EQ(backend().Leaderboards.CurrentLeaderboardTypePlayer, LeaderboardType::Kills);
  ASSERT_GE(phone_.client->requests.size(), 1u);
  EXPECT_EQ(phone_.client->requests[0], "GetLeaderboardAroundPlayer Kills");
  const std::string me = backend().PlayfabPlayerID;
  // This answer does hold the player, which settles the Kills row; only then is the Silver row
  // requested. The two share one current type, so they are fetched one after the other.
  backend().GetPlayerLeaderboardSuccess({Rows({"A", me.c_str()})});
  EXPECT_TRUE(backend().Leaderboards.PlayerOutKillsShown);
  EXPECT_EQ(phone_.client->Count("GetLeaderboardAroundPlayer Silver"), 1u);
  EXPECT_TRUE(phone_.Logged("GetPlayerLeaderboardSuccess 2"));
}

// --- The computer opponent ---

platform::GetPlayerCombinedInfoResult Account(std::map<std::string, std::string> data,
                                              std::vector<platform::StatisticValue> stats = {}) {
  platform::GetPlayerCombinedInfoResult result;
  // Accounts made here carry the same id and name, which the tests expect back. Only the user data
  // and statistics vary.
  result.PlayFabId = "AITEST0000000001";
  result.InfoResultPayload.PlayerProfile = platform::PlayerProfileModel{"AITEST0000000001", "Test Bot"};
  for (auto& [k, v] : data) result.InfoResultPayload.UserData[k].Value = v;
  result.InfoResultPayload.PlayerStatistics = std::move(stats);
  return result;
}

TEST(ComputerOpponentProfile, AnAccountWithOnlyAGunAndSilverPlaysWithTheDefaults) {
  std::vector<std::string> problems, statLines;
  // The two lists are filled by the call for the caller to log. A missing key is not a problem and
  // quietly takes its default; only a value that cannot be read is reported.
  const auto p = ReadComputerOpponentProfile(Account({{"CGID", "gun_navy"}, {"AICH", "5000"}}), problems, statLines);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(p.playfabID, "AITEST0000000001");
  EXPECT_EQ(p.displayName, "Test Bot");
  EXPECT_EQ(p.gunID, "gun_navy");
  EXPECT_EQ(p.characterID, "character_mustachebrown");
  EXPECT_EQ(p.hatID, "Male_Hat_None");
  EXPECT_EQ(p.bootsID, "Male_Boots_Navy");
  EXPECT_EQ(p.gender, "Male");
  EXPECT_EQ(p.silver, 5000);
  EXPECT_EQ(p.gold, 1000);
  EXPECT_FLOAT_EQ(p.accuracyProp, 0.6f);
  EXPECT_FLOAT_EQ(p.maxKill, 1.5f);
  EXPECT_FLOAT_EQ(p.minKill, 0.5f);
  EXPECT_FLOAT_EQ(p.decRatio, 0.6f);
  // Without a statistic a computer opponent gets 20 seconds, not the large number used for other
  // players' profiles.
  EXPECT_FLOAT_EQ(p.fastestKill, 20.0f);
  EXPECT_EQ(p.kills, 0);
  EXPECT_EQ(p.health, 0);
}

// A value must have the right form as a whole. "12.5" is not cut to 12 and "0,7" is not read as 0:
// both defaults stay, while the well-formed values next to them are still taken.
TEST(ComputerOpponentProfile, ValuesOfTheWrongFormKeepTheirDefaults) {
  std::vector<std::string> problems, statLines;
  const auto p = ReadComputerOpponentProfile(
      Account({{"AIGD", "12.5"}, {"accuracyprop", "0,7"}, {"maxkill", "2.25"}, {"Health", "1100"}},
              {{"Kills", 3}, {"FastestKill", 57}}),
      problems, statLines);
  EXPECT_EQ(p.gold, 1000);
  EXPECT_FLOAT_EQ(p.accuracyProp, 0.6f);
  EXPECT_FLOAT_EQ(p.maxKill, 2.25f);
  EXPECT_EQ(p.health, 1100);
  EXPECT_EQ(p.kills, 3);
  EXPECT_FLOAT_EQ(p.fastestKill, 0.57f);
  EXPECT_EQ(problems, (std::vector<std::string>{"\"AIGD\" is not a decimal integer: \"12.5\"",
                                                "\"accuracyprop\" is not a decimal number: \"0,7\""}));
  // These lines hold the stored integers, so the fastest kill appears as 57 here and as 0.57 in
  // the profile.
  EXPECT_EQ(statLines, (std::vector<std::string>{"stats: 3", "stats: 57"}));
}

TEST_F(Statistics, TheComputerOpponentsAccountBecomesTheOpponent) {
  backend().GetAIPlayerData("AINORMAL00000002");
  phone_.Run(0.1f);
  EXPECT_TRUE(phone_.Logged("GetAIPlayerDataSuccess"));
  const AIManager& ai = *AIManager::instance();
  EXPECT_EQ(ai.AIParticipantInstance.PlayfabID, "AINORMAL00000002");
  EXPECT_EQ(ai.AIParticipantInstance.name, "Slim Jenkins");
  EXPECT_FLOAT_EQ(ai.AISupportValuesInstance.AccuracyProp, 0.55f);
  const Participant& opponent = ParticipantsData::instance()->OpponentPlayer;
  EXPECT_EQ(opponent.playfabID, "AINORMAL00000002");
  // Asserted because the next line dereferences the gun, and a null pointer there would crash the
  // whole test program.
  ASSERT_TRUE(opponent.selectedGun);
  EXPECT_EQ(opponent.selectedGun->itemID, "gun_navy");
  EXPECT_EQ(opponent.Shirt->itemID, "Male_Shirt_Plaid");
}

TEST_F(Statistics, AnUnknownItemOfTheComputerOpponentFallsBackToItsDefault) {
  backend().GetAIPlayerDataSuccess(Account({{"CGID", "gun_laser"}, {"CSID", "Male_Shirt_Chainmail"}}));
  EXPECT_TRUE(phone_.Logged("GetAIPlayerDataSuccess: unknown CGID \"gun_laser\"; using \"gun_rsilver\""));
  EXPECT_TRUE(phone_.Logged("GetAIPlayerDataSuccess: unknown CSID \"Male_Shirt_Chainmail\"; using \"Male_Shirt_Black\""));
  const Participant& opponent = ParticipantsData::instance()->OpponentPlayer;
  EXPECT_EQ(opponent.playfabID, "AITEST0000000001");
  EXPECT_EQ(opponent.selectedGun->itemID, "gun_rsilver");
  EXPECT_EQ(opponent.Shirt->itemID, "Male_Shirt_Black");
  // Unknown ids are replaced before the opponent is filled in, so the filling step must have
  // nothing left to complain about.
  EXPECT_FALSE(phone_.LoggedPrefix("FillOtherPlayerData: unknown item ids"));
}

TEST_F(Statistics, AComputerOpponentThatCannotBeCompletedIsNotPlayed) {
  // A catalog without the default hat: the opponent's unknown hat has nothing to fall back on.
  auto& hats = ShopData::instance()->HatsObjects;
  std::erase_if(hats, [](const item_records::PartRef& p) { return p->itemID == "Male_Hat_None"; });
  // A marker value. It shows that the refused account left the opponent alone, which an empty id
  // could not tell from one that had been cleared.
  ParticipantsData::instance()->OpponentPlayer.playfabID = "previous";
  backend().GetAIPlayerDataSuccess(Account({{"CHID", "Male_Hat_Tophat"}}));
  EXPECT_TRUE(phone_.Logged("GetAIPlayerDataSuccess: unknown CHID \"Male_Hat_Tophat\" and no default \"Male_Hat_None\""));
  EXPECT_TRUE(phone_.Logged("GetAIPlayerDataSuccess: the computer opponent AITEST0000000001 cannot be played"));
  EXPECT_TRUE(ProfilePhone::Shown(backend().SomethingWentWrongPopup));
  EXPECT_EQ(ParticipantsData::instance()->OpponentPlayer.playfabID, "previous");
  // Neither shared object may change, so the items have to be checked before the first of them is
  // written.
  EXPECT_EQ(AIManager::instance()->AIParticipantInstance.PlayfabID, "");
}

TEST_F(Statistics, AFailedComputerOpponentReadFillsNoOpponent) {
  backend().GetAIPlayerData("NOSUCHACCOUNT001");
  phone_.Run(0.1f);
  EXPECT_TRUE(phone_.LoggedPrefix("GetAIPlayerFailed: "));
  EXPECT_TRUE(ProfilePhone::Shown(backend().SomethingWentWrongPopup));
  // The failure handler logs and shows the popup but leaves the opponent without an id, so no duel
  // partner is made from a read that failed.
  EXPECT_EQ(ParticipantsData::instance()->OpponentPlayer.playfabID, "");
}

}  // namespace
}  // namespace dustup::testing
