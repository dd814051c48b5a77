/*
 * Starts a simulated phone against an embedded backend and checks which requests go out from login
 * to the missions read, in what order, and where a failure ends them. A test builds the backend,
 * then the phone, arranges title data or failures, calls StartAtMenu and then lets time pass with
 * Run, during which the answers arrive. The evidence is the client's request list, the log and
 * which popups are shown. Two phones made on one backend with the same device name reach the same
 * account, which the restart and ban tests rely on.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "duel/ai_manager.h"
#include "matchmaking/match_making_manager.h"
#include "menu/scene_objects_holder.h"
#include "platform/realtime/realtime_client.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

using platform::BackendErrorCode;

// Whether `expected` appears in `requests` in this order (other requests may sit between).
::testing::AssertionResult InOrder(const std::vector<std::string>& requests, const std::vector<std::string>& expected) {
  // Shared by the whole list and never reset, so a match has to lie after the previous one. With
  // requests A, C, B and expected A, B the index is 1 after A, skips C and finds B at 2. With
  // expected B, A it is 3 after B, the list is used up and A is reported.
  std::size_t at = 0;
  for (const auto& want : expected) {
    while (at < requests.size() && requests[at] != want) ++at;
    if (at == requests.size()) {
      std::string all;
      for (const auto& r : requests) all += "\n  " + r;
      return ::testing::AssertionFailure() << "missing or out of order: " << want << "\nrequests:" << all;
    }
    // Steps past the match, so an entry expected twice needs two separate requests.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// The requests of a complete start, in sending order. Entries are compared as whole strings, so
// the keys and their order within an entry are checked as well. The write of a new device's
// starting items is not listed; InOrder skips it, which lets a first start and a restart share
// this list.
const std::vector<std::string> kStartupChain{
    "LoginWithDeviceId",
    "GetRealtimeAuthenticationToken",
    "GetCatalogItems guns",
    "GetCatalogItems characters",
    "GetCatalogItems Hats",
    "GetCatalogItems Heads",
    "GetCatalogItems Shirts",
    "GetCatalogItems Pants",
    "GetCatalogItems Boots",
    "GetUserInventory",
    "GetUserData CGID,CCID,CBID,CHDID,CHID,CPID,CSID,Health,HP,Damage,Gender,noads",
    "GetAccountInfo id",
    "GetTitleData 31 keys",
    "GetLeaderboard Kills",
    "GetTitleNews 1",
    "GetFriendsList",
    "GetTitleData spinnerrewards",
    "GetUserData Missions",
};

TEST(StartupChain, NewDeviceWritesItsStartingItemsAndAsksForANameBeforeTheCatalogs) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  phone.Run(0.05f);  // the login answer and the writes it starts
  const auto& requests = phone.client->requests;
  const int write = phone.client->IndexOf("UpdateUserData CCID,CGID,noads");
  // A negative index would satisfy the less-than check below, so both positions are asserted
  // before they are compared.
  ASSERT_GE(write, 0);
  const int catalogs = phone.client->IndexOf("GetCatalogItems guns");
  ASSERT_GE(catalogs, 0);
  EXPECT_LT(write, catalogs);
  EXPECT_EQ(requests.front(), "LoginWithDeviceId");
  EXPECT_TRUE(ProfilePhone::Shown(phone.ui().DisplayNamePopup));

  const auto stored = phone.StoredData({"CGID", "CCID", "noads"});
  EXPECT_EQ(stored.at("CGID"), "gun_rsilver");
  EXPECT_EQ(stored.at("CCID"), "character_mustachebrown");
  EXPECT_EQ(stored.at("noads"), "false");
  EXPECT_EQ(phone.backend().PlayfabPlayerID, phone.direct->PlayFabId());
}

// Three seconds cover the whole chain, including the half second between the news and the end of
// the loading screen. A shorter run could stop while that delay is still pending.
TEST(StartupChain, RunsItsStepsInOrderAndEndsTheLoadingScreen) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  phone.Run(3.0f);
  EXPECT_TRUE(InOrder(phone.client->requests, kStartupChain));
  EXPECT_FALSE(ProfilePhone::Shown(phone.ui().Loading));
  // The chain reads title data twice, once for the 31 keys and once for the spinner rewards, but
  // only one of the two answers may log this line.
  EXPECT_EQ(phone.LogCount("GetTitleDataSuccess"), 1u);
  EXPECT_TRUE(phone.Logged("GetMissionsDataSuccess"));
}

TEST(StartupChain, TheSameDeviceContinuesItsAccountAfterARestart) {
  EmbeddedBackend embedded;
  std::string firstId;
  {
    // The block destroys this phone before the second one starts, so the two act as one device
    // started twice, with the account kept in the backend between them.
    ProfilePhone first(embedded, Phone("phone-restart"));
    first.StartAtMenu();
    first.Run(3.0f);
    firstId = first.backend().PlayfabPlayerID;
  }
  ProfilePhone again(embedded, Phone("phone-restart"));
  again.StartAtMenu();
  again.Run(3.0f);
  EXPECT_EQ(again.backend().PlayfabPlayerID, firstId);
  EXPECT_FALSE(again.backend().isNew);
  // The account already has its starting items. Writing them again would replace whatever the
  // player has stored since.
  EXPECT_EQ(again.client->Count("UpdateUserData CCID,CGID,noads"), 0u);
  EXPECT_TRUE(InOrder(again.client->requests, kStartupChain));
  // The record written on the first run is read back: the stored gun is the selection.
  EXPECT_EQ(again.inventory().CurrentSelectedGun->itemID, "gun_rsilver");
}

// A realtime service stand-in that keeps the authentication it was given.
class AuthRecordingRealtime : public platform::RealtimeClient {
 public:
  bool InRoom() const override { return false; }
  bool IsMasterClient() const override { return false; }
  int PlayerCount() const override { return 0; }
  const Properties& RoomCustomProperties() const override { return none_; }
  void SetAuthValues(const platform::AuthenticationValues& values) override { auth = values; }
  // Empty until SetAuthValues is called, so the test can tell a call that never came from one with
  // blank values.
  std::optional<platform::AuthenticationValues> auth;

 private:
  // RoomCustomProperties returns a reference, so the empty set has to live as long as the object
  // and cannot be a local.
  Properties none_;
};

TEST(StartupChain, TheRealtimeTokenAdmitsThePlayerAndIsNeverLogged) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  auto realtime = std::make_shared<AuthRecordingRealtime>();
  // Registered before the menu starts, so that the service is in place when the token answer
  // arrives.
  phone.world().SetService<platform::RealtimeClient>(realtime);
  phone.StartAtMenu();
  phone.Run(0.2f);
  ASSERT_TRUE(realtime->auth);
  EXPECT_EQ(realtime->auth->AuthType, 0);
  EXPECT_EQ(realtime->auth->Parameters.at("username"), phone.backend().PlayfabPlayerID);
  const std::string token = realtime->auth->Parameters.at("token");
  // An empty string is found at position 0 of any line, so with an empty token the log search
  // below would fail for the wrong reason.
  ASSERT_FALSE(token.empty());
  EXPECT_TRUE(embedded.backend->VerifyRealtimeToken(phone.backend().PlayfabPlayerID, token));
  for (const auto& line : phone.world().log().Lines()) EXPECT_EQ(line.find(token), std::string::npos) << line;
  EXPECT_FALSE(phone.backend().IsPlayfabAndPhotonConnected());
}

TEST(StartupChain, ABannedAccountStopsAtTheBanPopup) {
  EmbeddedBackend embedded;
  std::string id;
  {
    ProfilePhone first(embedded, Phone("phone-banned"));
    // This short first start exists to create the account: the ban needs a player id, and the id
    // is known once the login has been answered.
    first.StartAtMenu();
    first.Run(0.1f);
    id = first.backend().PlayfabPlayerID;
  }
  ASSERT_TRUE(embedded.backend->SetBanned(id, true).ok());
  ProfilePhone phone(embedded, Phone("phone-banned"));
  phone.StartAtMenu();
  phone.Run(2.0f);
  // Compares the whole list, so both a second login attempt and any later step of the chain would
  // fail here.
  EXPECT_EQ(phone.client->requests, std::vector<std::string>{"LoginWithDeviceId"});
  EXPECT_TRUE(ProfilePhone::Shown(phone.backend().BanPopup));
  EXPECT_FALSE(ProfilePhone::Shown(phone.backend().SomethingWentWrongPopup));
  // The loading screen is ended by a late step of the chain, which a refused login never reaches,
  // so it stays up behind the popup.
  EXPECT_TRUE(ProfilePhone::Shown(phone.ui().Loading));
  EXPECT_TRUE(phone.LoggedPrefix("OnLoginFailure: AccountBanned (1002)"));
  EXPECT_TRUE(phone.backend().PlayfabPlayerID.empty());
}

// One error code of the login and the popups it must bring up. In the table below exactly one of
// the three flags is set per row.
struct LoginFailureCase {
  BackendErrorCode code;
  bool noInternet, ban, wentWrong;
  friend void PrintTo(const LoginFailureCase& c, std::ostream* os) { *os << static_cast<int>(c.code); }
};

class LoginFailure : public ::testing::TestWithParam<LoginFailureCase> {};

TEST_P(LoginFailure, ShowsThePopupOfItsCode) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  // Has to be arranged before the start, because the login is the first request of the chain.
  phone.client->FailNext("LoginWithDeviceId", GetParam().code);
  phone.StartAtMenu();
  // Switched on by hand so that hiding it can be observed; the check below would otherwise say
  // nothing about the handler.
  phone.ui().SemiFullLoading->SetActive(true);
  phone.Run(1.0f);
  EXPECT_EQ(ProfilePhone::Shown(phone.backend().NoInternetPopup), GetParam().noInternet);
  EXPECT_EQ(ProfilePhone::Shown(phone.backend().BanPopup), GetParam().ban);
  EXPECT_EQ(ProfilePhone::Shown(phone.backend().SomethingWentWrongPopup), GetParam().wentWrong);
  // Only the something-went-wrong reaction takes this loading screen down. With no internet or a
  // ban it stays.
  EXPECT_EQ(ProfilePhone::Shown(phone.ui().SemiFullLoading), !GetParam().wentWrong);
  EXPECT_EQ(phone.client->requests.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Codes, LoginFailure,
                         ::testing::Values(LoginFailureCase{BackendErrorCode::ServiceUnavailable, true, false, false},
                                           LoginFailureCase{BackendErrorCode::AccountBanned, false, true, false},
                                           LoginFailureCase{BackendErrorCode::InternalError, false, false, true}));

// The first two strings become the title values VersionLock and LiveVersion, and the third is the
// version the phone reports for itself.
struct VersionCase {
  std::string lock, live, app;
  bool passes;
  const char* line;  // logged by the check, or null
  friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << TestLabel("lock_" + c.lock + "_live_" + c.live + "_app_" + c.app); }
};

class VersionLock : public ::testing::TestWithParam<VersionCase> {};

// The version check sits between the title values and the leaderboard. A phone that fails it sends
// none of the leaderboard, news and friends requests, gets the update popup and keeps the loading
// screen, so one flag drives all these expectations.
TEST_P(VersionLock, GatesTheLeaderboardStepButNotTheTitleValues) {
  auto title = DefaultTitle();
  title.title_data["VersionLock"] = GetParam().lock;
  title.title_data["LiveVersion"] = GetParam().live;
  EmbeddedBackend embedded(title);
  ProfilePhone phone(embedded, Phone("phone", GetParam().app));
  phone.StartAtMenu();
  phone.Run(3.0f);
  EXPECT_EQ(phone.client->Count("GetLeaderboard Kills") == 1, GetParam().passes);
  EXPECT_EQ(phone.client->Count("GetTitleNews 1") == 1, GetParam().passes);
  EXPECT_EQ(phone.client->Count("GetFriendsList") == 1, GetParam().passes);
  EXPECT_EQ(ProfilePhone::Shown(phone.backend().UpdateGamePopup), !GetParam().passes);
  EXPECT_EQ(ProfilePhone::Shown(phone.ui().Loading), !GetParam().passes);
  // The null test comes first because a std::string cannot be built from a null pointer. Null also
  // covers the unlocked case, which passes without logging this line.
  EXPECT_EQ(phone.Logged("Correct Version"), GetParam().line && std::string(GetParam().line) == "Correct Version");
  EXPECT_EQ(phone.Logged("Incorrect Version Display Update Game Popup"), !GetParam().passes);
  // The fees come before the check, so a locked-out phone still has them.
  EXPECT_EQ(MatchMakingManager::instance()->NewbieFees, 50);
  EXPECT_EQ(MatchMakingManager::instance()->ProFeesCurrency, "gd");
}

// With the lock on, 1.5 is found in "1.4,1.5" and passes, while 1.6 is not and is held back. With
// the lock off the same 1.6 gets through.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionLock,
    ::testing::Values(VersionCase{"true", "1.4,1.5", "1.5", true, "Correct Version"},
                      VersionCase{"true", "1.4,1.5", "1.6", false, nullptr},
                      VersionCase{"false", "1.4,1.5", "1.6", true, nullptr},
                      // A substring test: a live 1.2.10 also lets 1.2.1 through.
                      VersionCase{"true", "1.2.10", "1.2.1", true, "Correct Version"}));

struct NewsCase {
  int tut;
  bool shown;
  friend void PrintTo(const NewsCase& c, std::ostream* os) { *os << "Tut" << c.tut; }
};

class TitleNews : public ::testing::TestWithParam<NewsCase> {};

// The news is requested and logged for both values of Tut; the value decides only whether the
// popup opens.
TEST_P(TitleNews, IsShownOnlyAfterTheTutorialDuel) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded, Phone("phone", "1.0.0", GetParam().tut));
  phone.StartAtMenu();
  phone.Run(3.0f);
  EXPECT_TRUE(phone.Logged("News Id: welcome-001"));
  EXPECT_TRUE(phone.Logged("Title: Welcome to Dustup!"));
  EXPECT_EQ(ProfilePhone::Shown(phone.backend().TitleNewsPopup), GetParam().shown);
  // With the popup held back the text must stay untouched too, so it is not filled in before the
  // decision.
  EXPECT_EQ(phone.backend().TitleNewsTitleText->text, GetParam().shown ? "Welcome to Dustup!" : "");
  // The chain goes on either way.
  EXPECT_EQ(phone.client->Count("GetFriendsList"), 1u);
  EXPECT_FALSE(ProfilePhone::Shown(phone.ui().Loading));
}

INSTANTIATE_TEST_SUITE_P(Tut, TitleNews, ::testing::Values(NewsCase{1, true}, NewsCase{0, false}));

TEST(StartupChain, NoNewsHidesTheNewsPopup) {
  auto title = DefaultTitle();
  title.news.clear();
  EmbeddedBackend embedded(title);
  ProfilePhone phone(embedded, Phone("phone", "1.0.0", 1));
  phone.StartAtMenu();
  // Opened by hand first, so the test proves that an empty news list closes the popup and not
  // merely that it never opened.
  phone.backend().TitleNewsPopup->SetActive(true);
  phone.Run(3.0f);
  EXPECT_TRUE(phone.Logged("No News"));
  EXPECT_FALSE(ProfilePhone::Shown(phone.backend().TitleNewsPopup));
}

// One broken step of the chain. The failing request may be given by its beginning, as
// "GetTitleNews" for "GetTitleNews 1", while the request that must not follow is written out in
// full.
struct StepFailure {
  std::string failing;    // the request that fails
  std::string prefix;     // its handler's log line
  std::string notSent;    // the next step's request, which must not be sent
  BackendErrorCode code;
  bool loadingStays;
  friend void PrintTo(const StepFailure& c, std::ostream* os) { *os << TestLabel(c.failing); }
};

class ChainStepFailure : public ::testing::TestWithParam<StepFailure> {};

TEST_P(ChainStepFailure, EndsTheChainThereWithTheStandardReaction) {
  const StepFailure& c = GetParam();
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  phone.client->FailNext(c.failing, c.code);
  phone.StartAtMenu();
  phone.Run(3.0f);
  EXPECT_TRUE(phone.LoggedPrefix(c.prefix)) << c.prefix;
  EXPECT_EQ(phone.client->Count(c.notSent), 0u) << c.notSent;
  // The popup follows from the code alone, so the table does not repeat it: ServiceUnavailable
  // brings up the no-internet popup and the other code used here the general one.
  const bool offline = c.code == BackendErrorCode::ServiceUnavailable;
  EXPECT_EQ(ProfilePhone::Shown(phone.backend().NoInternetPopup), offline);
  EXPECT_EQ(ProfilePhone::Shown(phone.backend().SomethingWentWrongPopup), !offline);
  EXPECT_EQ(ProfilePhone::Shown(phone.ui().Loading), c.loadingStays);
}

// Each row names a request and the one that follows it in kStartupChain. If Hats fails, for
// example, Heads must not be requested.
INSTANTIATE_TEST_SUITE_P(
    Steps, ChainStepFailure,
    ::testing::Values(
        StepFailure{"GetRealtimeAuthenticationToken", "Playfab Error: ", "GetCatalogItems guns",
                    BackendErrorCode::ServiceUnavailable, true},
        StepFailure{"GetCatalogItems Hats", "GetCatalogError: ", "GetCatalogItems Heads",
                    BackendErrorCode::InternalError, true},
        StepFailure{"GetUserInventory", "GetUserInventoryFailed: ", "GetUserData CGID,CCID,CBID,CHDID,CHID,CPID,CSID,Health,HP,Damage,Gender,noads",
                    BackendErrorCode::InternalError, true},
        StepFailure{"GetUserData CGID", "GetUserDataFailed: ", "GetAccountInfo id",
                    BackendErrorCode::ServiceUnavailable, true},
        StepFailure{"GetAccountInfo id", "GetLocalUserAccountInfoFailed: ", "GetTitleData 31 keys",
                    BackendErrorCode::InternalError, true},
        StepFailure{"GetTitleData 31 keys", "GetTitleDataFailed: ", "GetLeaderboard Kills",
                    BackendErrorCode::InternalError, true},
        StepFailure{"GetLeaderboard Kills", "GetGlobalLeaderboardFailed: ", "GetTitleNews 1",
                    BackendErrorCode::InternalError, true},
        StepFailure{"GetTitleNews", "CheckTitleNewsFailed: ", "GetFriendsList", BackendErrorCode::InternalError,
                    true},
        // The end of loading is scheduled with the news, so a failed friends list still ends it.
        StepFailure{"GetFriendsList", "GetFriendListFailed: ", "GetTitleData spinnerrewards",
                    BackendErrorCode::InternalError, false}));

TEST(StartupChain, ReturningToTheMenuRunsTheLeaderboardToMissionsPartOnly) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded, Phone("phone", "1.0.0", 1));
  phone.StartAtMenu();
  phone.Run(3.0f);
  ASSERT_FALSE(ProfilePhone::Shown(phone.ui().Loading));
  const std::string id = phone.backend().PlayfabPlayerID;
  engine::World& world = phone.world();
  scenes::PrepareDuel(world, {"Local", id}, {"Rival", "AINORMAL00000001", "Male", "gun_navy", 30, 120},
                      MatchMakingManager::MatchMode::Newbie, true);
  phone.Run(0.1f);
  ASSERT_EQ(world.ActiveSceneIndex(), 1);
  // Emptied during the duel, so that the list holds only what the return to the menu sends. With
  // the requests of the first start still in it, the zero counts below would fail.
  phone.client->requests.clear();
  world.LoadScene(0);
  phone.Run(0.1f);
  ASSERT_EQ(world.ActiveSceneIndex(), 0);
  // The fresh menu shows its loading screen until the chain's end of loading.
  EXPECT_TRUE(ProfilePhone::Shown(phone.ui().Loading));
  phone.Run(3.0f);

  // On a return, a title read of three room keys stands where the first start reads 31, and the
  // inventory is read again without the catalogs before it.
  EXPECT_TRUE(InOrder(phone.client->requests,
                      {"GetUserInventory", "GetLeaderboard Kills", "GetTitleData roomfeespresets,roomrewardpresets,roomroundspresets",
                       "GetTitleNews 1", "GetFriendsList", "GetTitleData spinnerrewards", "GetUserData Missions"}));
  for (const char* once : {"LoginWithDeviceId", "GetRealtimeAuthenticationToken", "GetCatalogItems guns",
                           "GetAccountInfo id", "GetTitleData 31 keys"}) {
    EXPECT_EQ(phone.client->Count(once), 0u) << once;
  }
  // The id survives the change of scene although no new login is sent.
  EXPECT_EQ(phone.backend().PlayfabPlayerID, id);
  EXPECT_FALSE(ProfilePhone::Shown(phone.ui().Loading));
  // The popups now belong to the new menu.
  ASSERT_TRUE(phone.backend().NoInternetPopup);
  // The backend object lives through the scene change while the old menu does not, so its popup
  // references must be replaced. Comparing with the new scene's holder proves the switch.
  EXPECT_EQ(phone.backend().NoInternetPopup.get(), SceneObjectsHolder::instance()->NoInternetPopup.get());
  EXPECT_FALSE(phone.backend().NoInternetPopup->destroyed());
}

TEST(StartupChain, TheLoadingScreenEndsHalfASecondAfterTheNews) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  while (!phone.Logged("CheckTitleNewsSuccess") && phone.world().Time() < 5.0) phone.Run(ProfilePhone::kFrame);
  // The loop above advances one frame at a time, so this is at most about a frame after the news.
  // Its limit of 5 seconds keeps the test from hanging if the news never comes.
  const double newsAt = phone.world().Time();
  phone.Run(0.45f);
  EXPECT_TRUE(ProfilePhone::Shown(phone.ui().Loading));
  phone.Run(0.1f);
  EXPECT_FALSE(ProfilePhone::Shown(phone.ui().Loading));
  // The two runs add up to 0.55 seconds, one check before the half second and one after it. The
  // remaining 0.05 is margin for the frame steps.
  EXPECT_LT(phone.world().Time() - newsAt, 0.6);
}

}  // namespace
}  // namespace dustup::testing
