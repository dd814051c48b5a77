#include <gtest/gtest.h>

#include <ostream>

#include "backend/title_configuration.h"
#include "duel/ai_manager.h"
#include "matchmaking/custom_room_creation.h"
#include "matchmaking/match_making_manager.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

TEST(TitleConfiguration, ATitleWithoutKeysPlaysWithTheDefaults) {
  auto title = DefaultTitle();
  title.title_data.clear();
  EmbeddedBackend embedded(title);
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  MatchMakingManager& mm = *MatchMakingManager::instance();
  // Set by hand before the reads run. A title without round keys must leave these as they are,
  // while the fees and prizes below end at 0; had a missing round count been written as zero,
  // RookieRounds would come out as 0 instead of 3.
  mm.RookieRounds = 3;
  mm.ProRounds = 5;
  mm.NewbieRounds = 2;
  mm.FriendlyRounds = 4;
  phone.Run(3.0f);

  // This line proves that the title read was answered, with no entries. Without it the zeros and
  // empty codes below could just mean that nothing had arrived yet, so the test stops here if it
  // is missing.
  ASSERT_TRUE(phone.Logged("Title Data: 0"));
  for (int amount : {mm.ProFees, mm.ProRewared, mm.RockeyFees, mm.RockeyRewared, mm.NewbieFees, mm.NewbieReward,
                     mm.FriendlyReward}) {
    EXPECT_EQ(amount, 0);
  }
  for (const std::string* code : {&mm.ProFeesCurrency, &mm.ProRewardCurrency, &mm.RockeyFeesCurrency,
                                  &mm.RockeyRewardCurrency, &mm.NewbieFeesCurrency, &mm.NewbieRewardCurrency,
                                  &mm.FriendlyRewardCurrecy}) {
    EXPECT_EQ(*code, "");
  }
  EXPECT_EQ(mm.RookieRounds, 3);
  EXPECT_EQ(mm.ProRounds, 5);
  EXPECT_EQ(mm.NewbieRounds, 2);
  EXPECT_EQ(mm.FriendlyRounds, 4);
  EXPECT_TRUE(AIManager::instance()->NormalAiIdsList.empty());
  EXPECT_TRUE(AIManager::instance()->HardAiIdsList.empty());
  PlayFabManager& backend = phone.backend();
  EXPECT_EQ(backend.Spinner.Limit, 3);
  EXPECT_EQ(backend.LeaderboardRecordsLimit, 50);
  EXPECT_FALSE(backend.IsVersionLocked);
  EXPECT_TRUE(backend.ProHasCursor);
  EXPECT_TRUE(backend.IsGlobalChat);
  // No currency icon is switched on for an empty currency code.
  EXPECT_FALSE(ProfilePhone::Shown(phone.ui().NewbieFeesSilverIcon));
  EXPECT_FALSE(ProfilePhone::Shown(phone.ui().NewbieFeesGoldIcon));
  // Without a version lock the chain reaches its end.
  EXPECT_FALSE(ProfilePhone::Shown(phone.ui().Loading));
}

TEST(TitleConfiguration, TheDefaultTitleLandsInItsFields) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  // Put in after StartAtMenu and before the reads, so that the list is not empty when the ids
  // arrive. An assignment in place of an append would lose this entry.
  AIManager::instance()->NormalAiIdsList = {"AIALREADYTHERE01"};
  phone.Run(3.0f);
  MatchMakingManager& mm = *MatchMakingManager::instance();
  EXPECT_EQ(mm.ProFees, 10);
  EXPECT_EQ(mm.ProFeesCurrency, "gd");
  EXPECT_EQ(mm.RockeyRewared, 400);
  EXPECT_EQ(mm.NewbieReward, 100);
  EXPECT_EQ(mm.FriendlyRewardCurrecy, "ch");
  EXPECT_EQ(mm.RookieRounds, 3);
  EXPECT_EQ(mm.ProRounds, 5);
  EXPECT_EQ(mm.NewbieRounds, 1);
  // The ids are appended after those already there, in array order.
  EXPECT_EQ(AIManager::instance()->NormalAiIdsList,
            (std::vector<std::string>{"AIALREADYTHERE01", "AINORMAL00000001", "AINORMAL00000002", "AINORMAL00000003"}));
  EXPECT_EQ(AIManager::instance()->HardAiIdsList.size(), 3u);
  // The mode buttons show the amounts and the fee currencies.
  EXPECT_EQ(mm.NewbieFeesText->text, "50");
  EXPECT_EQ(mm.ProRoundsText->text, "5");
  EXPECT_TRUE(ProfilePhone::Shown(phone.ui().ProFeesGoldIcon));
  EXPECT_FALSE(ProfilePhone::Shown(phone.ui().ProFeesSilverIcon));
  EXPECT_TRUE(ProfilePhone::Shown(phone.ui().NewbieFeesSilverIcon));
  EXPECT_EQ(phone.backend().Spinner.SlicePrizes, (std::vector<int>{100, 2, 200, 5, 300, 10, 500, 1}));
}

struct SwitchCase {
  const char* key;
  const char* value;
  bool cursor, chat;
  friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.key << "=" << c.value; }
};

class TitleSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(TitleSwitches, OnlyTheExactWordTurnsAFeatureOff) {
  auto title = DefaultTitle();
  // Both keys go first, so the case's own key is the only one of the two present. With procursor
  // set to "no", for example, the cursor stays on because the word is not "false", and the chat
  // stays on because its key is missing.
  title.title_data.erase("procursor");
  title.title_data.erase("globalchat");
  title.title_data[GetParam().key] = GetParam().value;
  EmbeddedBackend embedded(title);
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  phone.Run(3.0f);
  EXPECT_EQ(phone.backend().ProHasCursor, GetParam().cursor);
  EXPECT_EQ(phone.backend().IsGlobalChat, GetParam().chat);
}

INSTANTIATE_TEST_SUITE_P(Values, TitleSwitches,
                         ::testing::Values(SwitchCase{"procursor", "false", false, true},
                                           SwitchCase{"procursor", "no", true, true},
                                           SwitchCase{"procursor", "true", true, true},
                                           SwitchCase{"globalchat", "false", true, false},
                                           SwitchCase{"globalchat", "off", true, true},
                                           SwitchCase{"globalchat", "true", true, true}));

TEST(SpinnerPrizes, AShortListFillsTheFirstSlicesAndALongOneIsCut) {
  std::vector<int> wheel(8, 7);
  EXPECT_EQ(ApplySpinnerPrizes(wheel, {100, 200, 50}), "");
  EXPECT_EQ(wheel, (std::vector<int>{100, 200, 50, 7, 7, 7, 7, 7}));
  const std::string line = ApplySpinnerPrizes(wheel, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(wheel, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(line, "spinnerrewards: 10 prizes for 8 slices; the last 2 are not used");
  std::vector<int> unread;
  EXPECT_EQ(ApplySpinnerPrizes(unread, {4, 5}), "");
  EXPECT_EQ(unread, (std::vector<int>{4, 5}));
}

TEST(SpinnerPrizes, TheReadAfterTheFriendsListWins) {
  auto title = DefaultTitle();
  title.title_data["spinnerrewards"] = R"({"Rewards":[100,200,50]})";
  EmbeddedBackend embedded(title);
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  phone.Run(3.0f);
  EXPECT_EQ(phone.backend().Spinner.SlicePrizes, (std::vector<int>{100, 200, 50}));
  EXPECT_TRUE(phone.Logged("GetSpinnerRewardValuesSuccess"));
  EXPECT_EQ(phone.client->Count("GetTitleData spinnerrewards"), 1u);
}

struct Malformed {
  const char* key;
  const char* value;
  const char* problem;  // the start of the line it leaves
  friend void PrintTo(const Malformed& c, std::ostream* os) { *os << TestLabel(std::string(c.key) + "=" + c.value); }
};

class MalformedTitleValue : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedTitleValue, IsReportedAndLeavesTheDefault) {
  TitleData data{{GetParam().key, GetParam().value}};
  const TitleConfiguration defaults = ReadTitleConfiguration({});
  const TitleConfiguration c = ReadTitleConfiguration(data);
  // Exactly one problem for a map with one key also shows that the absent keys are not reported: a
  // missing key just gives its default.
  ASSERT_EQ(c.Problems.size(), 1u);
  EXPECT_EQ(c.Problems[0].rfind(GetParam().problem, 0), 0u) << c.Problems[0];
  // These fields are compared in every case, so a bad value under one key must not disturb another
  // key's field either.
  EXPECT_EQ(c.ProFees, defaults.ProFees);
  EXPECT_EQ(c.SpinLimit, defaults.SpinLimit);
  EXPECT_EQ(c.LeaderboardMaxRecords, defaults.LeaderboardMaxRecords);
  EXPECT_EQ(c.RockeyRounds, defaults.RockeyRounds);
  EXPECT_EQ(c.SpinnerRewards, defaults.SpinnerRewards);
  EXPECT_EQ(c.RoomFeesPresets, defaults.RoomFeesPresets);
  EXPECT_EQ(c.NormalAiIds, defaults.NormalAiIds);
}

INSTANTIATE_TEST_SUITE_P(
    Values, MalformedTitleValue,
    ::testing::Values(Malformed{"profees", "12abc", "\"profees\" is not a decimal integer"},
                      Malformed{"profees", "", "\"profees\" is not a decimal integer"},
                      Malformed{"profees", "99999999999", "\"profees\" is not a decimal integer"},
                      Malformed{"spinlimit", "three", "\"spinlimit\" is not a decimal integer"},
                      Malformed{"rockeyrounds", "3.5", "\"rockeyrounds\" is not a decimal integer"},
                      Malformed{"LeaderboardMaxRecords", "0", "\"LeaderboardMaxRecords\" is not a positive count"},
                      Malformed{"spinnerrewards", "{\"Rewards\":[1,2", "\"spinnerrewards\" is not a list of integers"},
                      Malformed{"spinnerrewards", "{\"Rewards\":[1,\"x\"]}", "\"spinnerrewards\" is not a list of integers"},
                      Malformed{"spinnerrewards", "[1,2,3]", "\"spinnerrewards\" is not a list of integers"},
                      Malformed{"roomfeespresets", "{\"presets\":[10,2.5]}", "\"roomfeespresets\" is not a list of integers"},
                      Malformed{"AIIDs-Normal", "{\"IDs\":\"AINORMAL00000001\"}", "\"AIIDs-Normal\" is not a list of ids"},
                      Malformed{"AIIDs-Normal", "{\"IDs\":[\"a\",3]}", "\"AIIDs-Normal\" is not a list of ids"}));

TEST(TitleConfiguration, AMalformedValueInTheTitleIsLoggedAndTheChainGoesOn) {
  auto title = DefaultTitle();
  title.title_data["newbiefees"] = "fifty";
  title.title_data["spinnerrewards"] = "{oops";
  EmbeddedBackend embedded(title);
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  phone.Run(3.0f);
  EXPECT_TRUE(phone.LoggedPrefix("GetTitleDataSuccess: \"newbiefees\" is not a decimal integer: \"fifty\""));
  EXPECT_TRUE(phone.LoggedPrefix("GetSpinnerRewardValuesSuccess: \"spinnerrewards\" is not a list of integers"));
  EXPECT_EQ(MatchMakingManager::instance()->NewbieFees, 0);
  EXPECT_TRUE(phone.backend().Spinner.SlicePrizes.empty());
  EXPECT_FALSE(ProfilePhone::Shown(phone.ui().Loading));
}

TEST(RoomPresets, AreAppendedToThePopupsListsAtStartAndOnEachReload) {
  auto title = DefaultTitle();
  title.title_data["roomfeespresets"] = R"({"presets":[10,50,100]})";
  title.title_data["roomrewardpresets"] = R"({"presets":[18,90,180]})";
  title.title_data["roomroundspresets"] = R"({"presets":[1,3]})";
  EmbeddedBackend embedded(title);
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  // The popup is open from the first frame, so its component is live for the start-up read.
  engine::GameObject* canvas = phone.world().Find("MainCanvas");
  ASSERT_NE(canvas, nullptr);
  CustomRoomCreation* popup = canvas->GetComponentInChildren<CustomRoomCreation>(true);
  ASSERT_NE(popup, nullptr);
  popup->gameObject().SetActive(true);
  phone.Run(3.0f);
  EXPECT_EQ(popup->FeesList, (std::vector<int>{10, 50, 100}));
  EXPECT_EQ(popup->RewardList, (std::vector<int>{18, 90, 180}));
  EXPECT_EQ(popup->RoundsList, (std::vector<int>{1, 3}));

  // A reload after the menu was rebuilt appends behind what the popup already holds.
  popup->FeesList = {5};
  popup->RewardList.clear();
  popup->RoundsList.clear();
  phone.backend().GetCustomRoomPresetsAfterSceneDestroyed();
  phone.Run(0.1f);
  EXPECT_EQ(popup->FeesList, (std::vector<int>{5, 10, 50, 100}));
  EXPECT_EQ(popup->RewardList, (std::vector<int>{18, 90, 180}));
  EXPECT_EQ(popup->RoundsList, (std::vector<int>{1, 3}));
}

TEST(RoomPresets, AFailedReloadLeavesTheNextTitleResultAPresetsReload) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  phone.Run(3.0f);
  PlayFabManager& backend = phone.backend();
  phone.client->FailNext("GetTitleData roomfeespresets", platform::BackendErrorCode::InternalError);
  backend.GetCustomRoomPresetsAfterSceneDestroyed();
  phone.Run(0.1f);
  EXPECT_TRUE(phone.LoggedPrefix("GetTitleDataFailed: "));
  // A successful answer lowers this flag, as seen below, but the failure leaves it up, and it
  // decides how the next answer is handled.
  EXPECT_TRUE(backend.isPresetsAfterDestroy);
  // The next title-data answer, even the full read, is taken as the presets reload.
  const std::size_t versionChecks = phone.LogCount("Title Data: 31");
  backend.GetTitleData(PlayFabManager::StartupTitleDataKeys());
  phone.Run(0.1f);
  EXPECT_FALSE(backend.isPresetsAfterDestroy);
  // The unchanged count of this line shows that the full read's answer took the presets path, and
  // the single Kills leaderboard request that the start-up chain did not run on from it.
  EXPECT_EQ(phone.LogCount("Title Data: 31"), versionChecks);
  EXPECT_EQ(phone.client->Count("GetLeaderboard Kills"), 1u);
}

TEST(TitleConfiguration, TheStartupReadAsksForThe31KeysInOrder) {
  const auto& keys = PlayFabManager::StartupTitleDataKeys();
  // A shorter list would make keys[8] or keys[13] read out of bounds, so a mismatch in size ends
  // the test here.
  ASSERT_EQ(keys.size(), 31u);
  EXPECT_EQ(keys.front(), "profees");
  EXPECT_EQ(keys[8], "AIIDs-Normal");
  EXPECT_EQ(keys[13], "AIIDsTraining");
  EXPECT_EQ(keys.back(), "globalchat");
}

}  // namespace
}  // namespace dustup::testing
