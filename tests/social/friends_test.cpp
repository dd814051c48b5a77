#include <gtest/gtest.h>

#include <sstream>

#include "bot/menu_bot.h"
#include "tests/social/social_phone.h"

namespace dustup::testing {
namespace {

using platform::BackendErrorCode;

// Two players who have just started the game, on two phones sharing one backend.
class Friends : public ::testing::Test {
 protected:
  void SetUp() override {
    annabel_.StartAs("Annabel");
    barnaby_.StartAs("Barnaby");
    annabel_.Run(0.1f);
  }

  // Annabel finds Barnaby by name and adds him; both phones then catch up.
  void AnnabelAddsBarnaby() {
    annabel_.SearchFor("Barnaby");
    // In GoogleTest a failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(ProfilePhone::Shown(annabel_.friends().StrangerElementTemplate));
    ASSERT_TRUE(annabel_.Press("AddFriendButton"));
    // The order matters: Annabel's run sends the add and the push, and only afterwards is there
    // something for Barnaby's run to receive.
    annabel_.Run(0.3f);
    barnaby_.Run(0.2f);
  }

  // Built before the phones that use it and destroyed after them.
  SocialServices services_;
  SocialPhone annabel_{services_, "annabel-phone"};
  SocialPhone barnaby_{services_, "barnaby-phone"};
};

// What the player sees: the object and every parent above it shown.
bool Visible(const engine::Ref<engine::GameObject>& object) { return object && object->activeInHierarchy(); }

TEST_F(Friends, TheSocialButtonShowsTheTabsAndTheWayBackHidesThem) {
  FriendsManager& friends = annabel_.friends();
  EXPECT_FALSE(Visible(friends.MyFriendsMenu));
  ASSERT_TRUE(annabel_.Press("SocialButton"));
  annabel_.Run(0.5f);
  EXPECT_TRUE(Visible(friends.MyFriendsMenu));
  EXPECT_TRUE(Visible(friends.FriendsSelectionBox));
  EXPECT_TRUE(annabel_.Press("SearchTabButton"));
  EXPECT_TRUE(Visible(friends.SearchMenu));
  EXPECT_FALSE(Visible(friends.MyFriendsMenu));
  ASSERT_TRUE(annabel_.Press("BackFromSocialButton"));
  annabel_.Run(0.5f);
  EXPECT_FALSE(Visible(friends.SearchMenu));
  EXPECT_FALSE(Visible(friends.MyFriendsMenu));
  // Open again, the screen is on its friends tab.
  ASSERT_TRUE(annabel_.Press("SocialButton"));
  EXPECT_TRUE(Visible(friends.MyFriendsMenu));
  EXPECT_FALSE(annabel_.Press("SearchFriendButton"));
}

// The demo's bot counts the friends the screen lists, the first of them in the template.
TEST_F(Friends, TheMenuBotCountsEveryListedFriend) {
  const auto told = [](SocialPhone& phone) {
    std::ostringstream out;
    engine::World::Scope scope(phone.world());
    bot::MenuBot(phone.world(), [&phone](float seconds) { phone.Run(seconds); }, out).VisitFriends();
    return out.str();
  };
  EXPECT_EQ(told(annabel_), "Friends: none yet\n");
  AnnabelAddsBarnaby();
  EXPECT_EQ(told(annabel_), "Friends: 1 friend\n");
}

TEST_F(Friends, ASearchFindsAStrangerAndOffersToAddHim) {
  annabel_.SearchFor("Barnaby");
  EXPECT_TRUE(ProfilePhone::Shown(annabel_.friends().StrangerElementTemplate));
  EXPECT_EQ(annabel_.stranger().PlayerNameText->text, "Barnaby");
  EXPECT_EQ(annabel_.stranger().PlayerID, barnaby_.PlayerId());
  EXPECT_TRUE(ProfilePhone::Shown(annabel_.stranger().AddFriendButtonObject));
  EXPECT_FALSE(ProfilePhone::Shown(annabel_.friends().FriendsLoading));
  EXPECT_FALSE(ProfilePhone::Shown(annabel_.friends().NoResultSearchObject));
}

struct SearchCase {
  std::string name;
  bool friendsFirst;  // Barnaby is already Annabel's friend
  bool asked;         // a request goes to the backend
};

// Friends already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SearchWithoutResult : public Friends, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchWithoutResult, ShowsNoStranger) {
  const SearchCase& c = GetParam();
  if (c.friendsFirst) {
    AnnabelAddsBarnaby();
    annabel_.OpenFriends();
  }
  // Cleared after the optional friendship is set up, because that setup searches for Barnaby too:
  // his case would otherwise count 2 lookups instead of 1.
  annabel_.client->requests.clear();
  annabel_.SearchFor(c.name);
  EXPECT_EQ(annabel_.client->Count("GetAccountInfo name:" + c.name), c.asked ? 1u : 0u);
  EXPECT_FALSE(ProfilePhone::Shown(annabel_.friends().StrangerElementTemplate));
  // A name too short to look up changes nothing on the screen; any other miss says so.
  EXPECT_EQ(ProfilePhone::Shown(annabel_.friends().NoResultSearchObject), c.asked);
  EXPECT_FALSE(ProfilePhone::Shown(annabel_.friends().FriendsLoading));
}

// The three letters of "Bar" are not looked up at all. The player's own name, a present friend and
// an unknown name each cost one request and still offer no stranger to add.
INSTANTIATE_TEST_SUITE_P(Cases, SearchWithoutResult,
                         ::testing::Values(SearchCase{"Bar", false, false}, SearchCase{"Annabel", false, true},
                                           SearchCase{"Barnaby", true, true}, SearchCase{"Nobody here", false, true}),
                         [](const auto& p) { return TestLabel(p.param.name) + (p.param.friendsFirst ? "_friend" : ""); });

TEST_F(Friends, AddingAFriendTellsBothPlayers) {
  AnnabelAddsBarnaby();
  EXPECT_TRUE(ProfilePhone::Shown(annabel_.friends().FriendAddedPopup));
  EXPECT_FALSE(ProfilePhone::Shown(annabel_.friends().StrangerElementTemplate));
  EXPECT_EQ(annabel_.client->Count("ExecuteServerFunction AddFriend"), 1u);
  EXPECT_EQ(annabel_.client->Count("ExecuteServerFunction SendPush"), 1u);
  EXPECT_TRUE(annabel_.Logged("CloudFriendSuccess"));
  EXPECT_TRUE(annabel_.Logged("SendPushSuccess"));
  // The push reaches Barnaby's phone with the friend texts.
  EXPECT_EQ(barnaby_.firebase().lastMsg, "TITLE: New Friend!\nBODY: Annabel added you as a friend!\n");
  // The sender is identified by player id here, while the body of the push carries the display
  // name.
  EXPECT_TRUE(barnaby_.Logged("PlayFab: Received a new message from: " + annabel_.PlayerId()));
  // Annabel's add stands as a request: Barnaby's list stays his own until he adds her back.
  annabel_.OpenFriends();
  barnaby_.OpenFriends();
  EXPECT_EQ(annabel_.FriendNames(), std::vector<std::string>{"Barnaby"});
  EXPECT_TRUE(barnaby_.FriendNames().empty());
  barnaby_.SearchFor("Annabel");
  ASSERT_TRUE(barnaby_.Press("AddFriendButton"));
  barnaby_.Run(0.3f);
  barnaby_.OpenFriends();
  EXPECT_EQ(barnaby_.FriendNames(), std::vector<std::string>{"Annabel"});
}

struct AddFailure {
  BackendErrorCode code;
  const char* popup;  // the FriendsManager or backend popup shown
  bool hidesSemiFullLoading;
};

class AddFriendFailure : public Friends, public ::testing::WithParamInterface<AddFailure> {};

TEST_P(AddFriendFailure, ShowsItsPopupAndCallsNoServerFunction) {
  const AddFailure& c = GetParam();
  annabel_.SearchFor("Barnaby");
  // Hits the client's AddFriend, which comes before the server function of the same name; that is
  // why neither server function may be counted below.
  annabel_.client->FailNext("AddFriend", c.code);
  {
    engine::World::Scope scope(annabel_.world());
    // Raised by hand so that hiding it can be observed: only the InternalError case expects it to
    // be gone, the other two must leave it up.
    annabel_.ui().SemiFullLoading->SetActive(true);
  }
  ASSERT_TRUE(annabel_.Press("AddFriendButton"));
  annabel_.Run(0.3f);
  engine::World::Scope scope(annabel_.world());
  // Looked up by object name because the popups of the three cases do not all belong to the same
  // manager.
  EXPECT_TRUE(ProfilePhone::Shown(engine::Ref<engine::GameObject>(annabel_.world().Find(c.popup)->ref())));
  EXPECT_FALSE(ProfilePhone::Shown(annabel_.friends().FriendAddedPopup));
  EXPECT_EQ(annabel_.client->Count("ExecuteServerFunction AddFriend"), 0u);
  EXPECT_EQ(annabel_.client->Count("ExecuteServerFunction SendPush"), 0u);
  EXPECT_EQ(ProfilePhone::Shown(annabel_.ui().SemiFullLoading), !c.hidesSemiFullLoading);
  // The pending id stays listed until the next load of the list.
  EXPECT_TRUE(annabel_.friends().IsFriend(barnaby_.PlayerId()));
}

INSTANTIATE_TEST_SUITE_P(Codes, AddFriendFailure,
                         ::testing::Values(AddFailure{BackendErrorCode::UsersAlreadyFriends, "AlreadyFriendsPopup", false},
                                           AddFailure{BackendErrorCode::ServiceUnavailable, "NoInternetPopup", false},
                                           AddFailure{BackendErrorCode::InternalError, "SomethingWentWrongPopup", true}),
                         [](const auto& p) { return std::string(p.param.popup); });

TEST_F(Friends, AddingSomeoneAlreadyAFriendIsRefusedByTheBackend) {
  AnnabelAddsBarnaby();
  annabel_.client->requests.clear();
  {
    engine::World::Scope scope(annabel_.world());
    // Goes straight to the backend manager, since the search screen offers no stranger entry, and
    // so no add button, for a present friend.
    annabel_.backend().AddFriend(barnaby_.PlayerId());
  }
  annabel_.Run(0.2f);
  // The same popup as in the scripted UsersAlreadyFriends case, but here the refusal is the
  // backend's own answer to a real second add.
  EXPECT_TRUE(ProfilePhone::Shown(annabel_.friends().AlreadyFriendsPopup));
  EXPECT_EQ(annabel_.client->Count("ExecuteServerFunction AddFriend"), 0u);
}

TEST_F(Friends, ChallengingAFriendSendsTheChallengePush) {
  AnnabelAddsBarnaby();
  annabel_.OpenFriends();
  ASSERT_EQ(annabel_.FriendEntries().size(), 1u);
  {
    engine::World::Scope scope(annabel_.world());
    // Barnaby is the only friend, so entry 0 is his.
    annabel_.FriendEntries()[0]->ChallengeFriend();
  }
  annabel_.Run(0.2f);
  barnaby_.Run(0.2f);
  EXPECT_TRUE(annabel_.Logged("Challenge!!"));
  EXPECT_EQ(barnaby_.firebase().lastMsg, "TITLE: Challenge!\nBODY: Annabel sent you a challenge!\n");
}

TEST(PushTexts, FollowTheKind) {
  EXPECT_EQ(PlayFabManager::PushTexts(CloudPushType::Friend, "Zed"),
            (std::pair<std::string, std::string>{"New Friend!", "Zed added you as a friend!"}));
  EXPECT_EQ(PlayFabManager::PushTexts(CloudPushType::Challenge, "Zed"),
            (std::pair<std::string, std::string>{"Challenge!", "Zed sent you a challenge!"}));
  // A push of no kind gives two empty texts and leaves the name out.
  EXPECT_EQ(PlayFabManager::PushTexts(CloudPushType::None, "Zed"), (std::pair<std::string, std::string>{"", ""}));
}

TEST_F(Friends, RemovingAFriendReloadsTheListWithoutStaleEntries) {
  AnnabelAddsBarnaby();
  // Only the ids of these two are needed, so they are created through the services without a
  // SocialPhone for either.
  const std::string carla = services_.Player("carla-phone", "Carla");
  const std::string dmitri = services_.Player("dmitri-phone", "Dmitri");
  for (const std::string& id : {carla, dmitri}) {
    engine::World::Scope scope(annabel_.world());
    annabel_.backend().AddFriend(id);
    // Lets each add finish before the next one starts.
    annabel_.Run(0.2f);
  }
  annabel_.OpenFriends();
  // Three friends: the template and two copies.
  ASSERT_EQ(annabel_.FriendEntries().size(), 3u);
  // FriendsList holds the copies alone, while FriendsIDs holds every friend: three friends give 2
  // copies and 3 ids.
  EXPECT_EQ(annabel_.friends().FriendsList.size(), 2u);
  EXPECT_EQ(annabel_.friends().FriendsIDs.size(), 3u);
  FriendElement* barnabyEntry = nullptr;
  // Matched by id because the order of the entries is not relied on; for the same reason the names
  // are sorted before they are compared below.
  for (FriendElement* e : annabel_.FriendEntries()) {
    if (e->PlayerID == barnaby_.PlayerId()) barnabyEntry = e;
  }
  ASSERT_NE(barnabyEntry, nullptr);
  annabel_.client->requests.clear();
  {
    engine::World::Scope scope(annabel_.world());
    // The pointer is not used after this call, as the reload can refill or destroy the entry
    // behind it.
    barnabyEntry->RemoveFriend();
  }
  annabel_.Run(0.3f);
  EXPECT_EQ(annabel_.client->Count("ExecuteServerFunction RemoveFriend"), 1u);
  EXPECT_TRUE(annabel_.Logged("CloudRemoveFriendSuccess"));
  // Two friends are left, which makes the template and one copy. A copy surviving from the earlier
  // load would raise this to 3.
  EXPECT_EQ(annabel_.FriendEntries().size(), 2u);
  EXPECT_EQ(annabel_.friends().FriendsList.size(), 1u);
  auto names = annabel_.FriendNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Carla", "Dmitri"}));
  // Barnaby never added Annabel back, so his list has nobody to show.
  barnaby_.OpenFriends();
  EXPECT_TRUE(barnaby_.FriendNames().empty());
  EXPECT_TRUE(ProfilePhone::Shown(barnaby_.friends().NoResultMyFriendsObject));
}

TEST_F(Friends, AFailingRemoveFunctionStillReadsTheListAgain) {
  AnnabelAddsBarnaby();
  annabel_.OpenFriends();
  annabel_.client->requests.clear();
  // Only the server function fails. The client's own removal has gone through by then, which is
  // why the list still ends up empty.
  annabel_.client->FailNext("ExecuteServerFunction RemoveFriend", BackendErrorCode::InternalError);
  {
    engine::World::Scope scope(annabel_.world());
    annabel_.FriendEntries()[0]->RemoveFriend();
  }
  annabel_.Run(0.3f);
  EXPECT_TRUE(annabel_.LoggedPrefix("CloudRemoveFriendFailed: "));
  // Once from the removal itself, once more from the failed function.
  EXPECT_EQ(annabel_.client->Count("GetFriendsList"), 2u);
  EXPECT_TRUE(annabel_.FriendEntries().empty());
}

TEST_F(Friends, AnEmptyListShowsTheNoFriendsObjectAndStillReadsTheSpinnerPrizes) {
  annabel_.client->requests.clear();
  annabel_.OpenFriends();
  EXPECT_TRUE(ProfilePhone::Shown(annabel_.friends().NoResultMyFriendsObject));
  EXPECT_FALSE(ProfilePhone::Shown(annabel_.friends().FriendsLoading));
  // The template doubles as the first friend's entry, so with no friends it has to be hidden too,
  // or it would show a friend who is not there.
  EXPECT_FALSE(ProfilePhone::Shown(annabel_.friends().FriendElementTemplate));
  EXPECT_EQ(annabel_.client->Count("GetTitleData spinnerrewards"), 1u);
}

}  // namespace
}  // namespace dustup::testing
