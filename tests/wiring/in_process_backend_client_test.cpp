/*
 * Checks that the in-process backend client behaves like a remote service, although it talks to a
 * BackendCore in the same process. The tests share one pattern: declare an Outcome per request,
 * issue the requests, deliver the inbox, then compare handler counts, results and error codes. No
 * handler has run before Deliver, so an assertion placed earlier sees only zero counts. The
 * fixture supplies the core with a small title, a hand-driven clock, the inbox and one client that
 * is not yet logged in.
 */
#include "wiring/in_process_backend_client.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/backend_client/backend_json.h"
#include "services/backend/backend_core.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::platform {
namespace {

namespace core = services::backend;
using wiring::InProcessBackendClient;

// Counts what reached each handler of one request.
template <typename Result>
struct Outcome {
  // Counters rather than flags, so a handler that runs twice, or a result that comes together with
  // an error, shows up in the numbers.
  int results = 0;
  int errors = 0;
  Result result{};
  BackendError error{};

  // The handler captures this, so the Outcome must stay where it is and outlive the Deliver call
  // that runs it.
  BackendClient::ResultHandler<Result> OnResult() {
    return [this](const Result& r) {
      ++results;
      result = r;
    };
  }
  BackendClient::ErrorHandler OnError() {
    return [this](const BackendError& e) {
      ++errors;
      error = e;
    };
  }
};

class InProcessBackendClientTest : public ::testing::Test {
 protected:
  // Each step is asserted because the next one uses its value; a fatal failure here makes
  // GoogleTest skip the test body.
  void SetUp() override {
    core::BackendOptions options;
    // With a clock that moves only by hand, the tests can compare expiry and server times for
    // exact equality.
    options.clock = clock_;
    options.log = [](const std::string&) {};
    auto opened = core::BackendCore::Open(options);
    ASSERT_TRUE(opened.ok());
    core_ = std::move(opened).value();
    // Prices, catalog sizes and starting balances expected below come from this title, so changing
    // it means changing those numbers too.
    auto content = core::TitleContentReader::Parse(core::testing::SmallTitle());
    ASSERT_TRUE(content.ok());
    ASSERT_TRUE(core_->ApplyContent(content.value()).ok());
    client_ = std::make_unique<InProcessBackendClient>(*core_, inbox_, "D0571");
  }

  // Logs in and delivers at once. The inbox is shared, so answers already waiting from other
  // requests are handed out here as well. A failed login is reported without stopping the test,
  // and the caller then gets an empty result.
  LoginResult Login(InProcessBackendClient& client, const std::string& device) {
    Outcome<LoginResult> login;
    client.LoginWithDeviceId({"", device, true}, login.OnResult(), login.OnError());
    inbox_.Deliver();
    EXPECT_EQ(login.results, 1) << login.error.GenerateErrorReport();
    return login.result;
  }

  std::shared_ptr<core::testing::ManualClock> clock_ =
      std::make_shared<core::testing::ManualClock>();
  std::unique_ptr<core::BackendCore> core_;
  engine::Inbox inbox_;
  // Built from the core and the inbox, so it is declared after both and destroyed before them.
  std::unique_ptr<InProcessBackendClient> client_;
};

TEST_F(InProcessBackendClientTest, HandlersWaitForTheInbox) {
  Outcome<LoginResult> login;
  client_->LoginWithDeviceId({"", "device-a", true}, login.OnResult(), login.OnError());
  EXPECT_EQ(login.results, 0);
  EXPECT_FALSE(inbox_.Empty());
  inbox_.Deliver();
  EXPECT_EQ(login.results, 1);
  EXPECT_EQ(login.errors, 0);
  EXPECT_TRUE(login.result.NewlyCreated);
  EXPECT_FALSE(login.result.PlayFabId.empty());
  EXPECT_EQ(client_->PlayFabId(), login.result.PlayFabId);
  // A second delivery must not run the handler again, so the count stays at 1.
  inbox_.Deliver();
  EXPECT_EQ(login.results, 1);
}

TEST_F(InProcessBackendClientTest, ExactlyOneHandlerRunsForEachRequest) {
  LoginResult me = Login(*client_, "device-a");
  Outcome<ModifyUserVirtualCurrencyResult> spend, overspend;
  Outcome<AddFriendResult> befriend_self;
  Outcome<PurchaseItemResult> buy, wrong_price;
  client_->SubtractUserVirtualCurrency({"CH", 100, "", "", ""}, spend.OnResult(), spend.OnError());
  // The account starts with 1000 CH and has 900 left after the first spend, so 5000 cannot be
  // covered.
  client_->SubtractUserVirtualCurrency({"CH", 5000, "", "", ""}, overspend.OnResult(), overspend.OnError());
  client_->AddFriend({me.PlayFabId}, befriend_self.OnResult(), befriend_self.OnError());
  client_->PurchaseItem({"guns", "gun_silver", 600, "CH"}, buy.OnResult(), buy.OnError());
  // The silver gun costs 600, so an offer of 1 is turned down for its price. The 300 CH left after
  // the purchase above would cover the offer, which rules out a lack of funds as the cause.
  client_->PurchaseItem({"guns", "gun_silver", 1, "CH"}, wrong_price.OnResult(),
                        wrong_price.OnError());
  inbox_.Deliver();

  // A sum of 1 means exactly one of the two handlers ran; the next line says which.
  EXPECT_EQ(spend.results + spend.errors, 1);
  EXPECT_EQ(spend.results, 1);
  EXPECT_EQ(spend.result.VirtualCurrency, "CH");
  EXPECT_EQ(spend.result.Balance, 900);
  // The change is signed: 1000 - 100 leaves 900, reported as -100.
  EXPECT_EQ(spend.result.BalanceChange, -100);
  EXPECT_EQ(overspend.results, 0);
  EXPECT_EQ(overspend.errors, 1);
  EXPECT_EQ(overspend.error.Error, BackendErrorCode::InsufficientFunds);
  EXPECT_EQ(befriend_self.errors, 1);
  EXPECT_EQ(befriend_self.results, 0);
  EXPECT_EQ(buy.results, 1);
  ASSERT_EQ(buy.result.Items.size(), 1u);
  EXPECT_EQ(buy.result.Items[0].UnitPrice, 600u);
  EXPECT_EQ(wrong_price.errors, 1);
  EXPECT_EQ(wrong_price.error.Error, BackendErrorCode::PriceMismatch);
}

TEST_F(InProcessBackendClientTest, AnUnreachableServiceIs1123AndChangesNothing) {
  Login(*client_, "device-a");
  // Switched off only after the login, so the errors below come from the unreachable service and
  // not from a missing session.
  client_->SetServiceReachable(false);
  Outcome<ModifyUserVirtualCurrencyResult> spend;
  Outcome<LoginResult> login;
  client_->SubtractUserVirtualCurrency({"CH", 100, "", "", ""}, spend.OnResult(), spend.OnError());
  client_->LoginWithDeviceId({"", "device-b", true}, login.OnResult(), login.OnError());
  // The failure also waits for the inbox instead of calling the handler from inside the request.
  EXPECT_EQ(spend.errors, 0);
  inbox_.Deliver();
  EXPECT_EQ(spend.errors, 1);
  EXPECT_EQ(spend.results, 0);
  EXPECT_EQ(spend.error.Code(), 1123);
  EXPECT_EQ(login.error.Code(), 1123);
  // rfind with position 0 compares just the start, which leaves the rest of the message free to
  // change.
  EXPECT_EQ(spend.error.GenerateErrorReport().rfind("ServiceUnavailable (1123)", 0), 0u);

  client_->SetServiceReachable(true);
  Outcome<GetUserInventoryResult> inventory;
  client_->GetUserInventory({}, inventory.OnResult(), inventory.OnError());
  inbox_.Deliver();
  ASSERT_EQ(inventory.results, 1);
  // The full 1000 CH shows that the failed spend of 100 was not applied. The client can ask again
  // without a new login.
  EXPECT_EQ(inventory.result.VirtualCurrency.at("CH"), 1000);
}

TEST_F(InProcessBackendClientTest, TheGameReactsToTheServiceCodes) {
  // Banned (1002), name taken (1058), no such account (1001), already friends (1183).
  auto other = std::make_unique<InProcessBackendClient>(*core_, inbox_);
  LoginResult friend_login = Login(*other, "device-friend");
  Outcome<UpdateUserTitleDisplayNameResult> first_name;
  other->UpdateUserTitleDisplayName({"Taken"}, first_name.OnResult(), first_name.OnError());
  // This login also delivers the answer to the rename above, as both clients use one inbox. The
  // name is taken by the time the second player asks for it.
  Login(*client_, "device-a");
  inbox_.Deliver();

  Outcome<UpdateUserTitleDisplayNameResult> name;
  Outcome<GetAccountInfoResult> search;
  Outcome<AddFriendResult> add, add_again;
  client_->UpdateUserTitleDisplayName({"Taken"}, name.OnResult(), name.OnError());
  client_->GetAccountInfo({"", "Nobody Here"}, search.OnResult(), search.OnError());
  client_->AddFriend({friend_login.PlayFabId}, add.OnResult(), add.OnError());
  // Same friend, second time: the first request succeeds and the repeat gets 1183, which relies on
  // requests being handled in the order they were made.
  client_->AddFriend({friend_login.PlayFabId}, add_again.OnResult(), add_again.OnError());
  inbox_.Deliver();
  EXPECT_EQ(name.error.Code(), 1058);
  EXPECT_EQ(search.error.Code(), 1001);
  EXPECT_EQ(add.results, 1);
  EXPECT_EQ(add_again.error.Code(), 1183);

  ASSERT_TRUE(core_->SetBanned(client_->PlayFabId(), true).ok());
  // The ban is checked at login, so a new client signs in with the banned account's device.
  auto fresh = std::make_unique<InProcessBackendClient>(*core_, inbox_);
  Outcome<LoginResult> banned;
  fresh->LoginWithDeviceId({"", "device-a", true}, banned.OnResult(), banned.OnError());
  inbox_.Deliver();
  EXPECT_EQ(banned.error.Code(), 1002);
  EXPECT_EQ(banned.error.GenerateErrorReport(), "AccountBanned (1002): the account is banned");
  // A refused login must not leave the client looking logged in.
  EXPECT_FALSE(fresh->IsLoggedIn());
}

// The fixture's client has not logged in, and even title data, which belongs to no player, needs a
// session.
TEST_F(InProcessBackendClientTest, RequestsBeforeLoginAreRefused) {
  Outcome<GetTitleDataResult> data;
  client_->GetTitleData({{"spinlimit"}}, data.OnResult(), data.OnError());
  inbox_.Deliver();
  EXPECT_EQ(data.results, 0);
  EXPECT_EQ(data.error.Error, BackendErrorCode::InvalidSessionTicket);
}

// Issues the whole chain before a single delivery. The order matters: the user data is written
// before it is read, and the timed item is bought before the inventory is listed.
TEST_F(InProcessBackendClientTest, TheStartUpChainReadsTheTitleAndThePlayer) {
  LoginResult login = Login(*client_, "device-a");
  Outcome<UpdateUserDataResult> first_write;
  client_->UpdateUserData(
      {{{"CGID", "gun_free"}, {"noads", "false"}}, {}, UserDataPermission::Public},
      first_write.OnResult(), first_write.OnError());
  Outcome<GetRealtimeAuthenticationTokenResult> token;
  client_->GetRealtimeAuthenticationToken({"realtime-app"}, token.OnResult(), token.OnError());
  Outcome<GetCatalogItemsResult> guns;
  client_->GetCatalogItems({"guns"}, guns.OnResult(), guns.OnError());
  Outcome<PurchaseItemResult> lock;
  client_->PurchaseItem({"SideItems", "spin_availability", 0, "CH"}, lock.OnResult(),
                        lock.OnError());
  Outcome<GetUserInventoryResult> inventory;
  client_->GetUserInventory({}, inventory.OnResult(), inventory.OnError());
  Outcome<GetUserDataResult> data;
  // "Gender" was not written, so three requested keys give two entries; a missing key is left out
  // and is not an error.
  client_->GetUserData({{"CGID", "noads", "Gender"}, ""}, data.OnResult(), data.OnError());
  Outcome<GetTitleDataResult> title;
  client_->GetTitleData({{"spinlimit", "nothing"}}, title.OnResult(), title.OnError());
  Outcome<GetTitleNewsResult> news;
  client_->GetTitleNews({1}, news.OnResult(), news.OnError());
  Outcome<GetFriendsListResult> friends;
  client_->GetFriendsList({}, friends.OnResult(), friends.OnError());
  inbox_.Deliver();

  EXPECT_EQ(first_write.results, 1);
  ASSERT_EQ(token.results, 1);
  // The core itself checks the token against this player's id, so a token that is merely non-empty
  // would not pass.
  EXPECT_TRUE(core_->VerifyRealtimeToken(login.PlayFabId, token.result.AuthenticationToken));
  ASSERT_EQ(guns.results, 1);
  ASSERT_EQ(guns.result.Catalog.size(), 3u);
  EXPECT_EQ(guns.result.Catalog[1].ItemId, "gun_silver");
  EXPECT_EQ(guns.result.Catalog[1].VirtualCurrencyPrices.at("CH"), 600u);
  // CustomData arrives as JSON text and has to be parsed before a field can be read.
  EXPECT_EQ(nlohmann::json::parse(guns.result.Catalog[1].CustomData)["Damage"], 250);
  ASSERT_EQ(inventory.results, 1);
  // The bought item is the only entry. Storing "gun_free" under "CGID" is plain user data and adds
  // nothing to the inventory.
  ASSERT_EQ(inventory.result.Inventory.size(), 1u);
  ASSERT_TRUE(inventory.result.Inventory[0].Expiration.has_value());
  // The clock has not moved since the purchase, so exactly one hour remains.
  EXPECT_EQ(*inventory.result.Inventory[0].Expiration - clock_->Now(), std::chrono::hours(1));
  EXPECT_EQ(inventory.result.VirtualCurrency.at("GD"), 5);
  ASSERT_EQ(data.results, 1);
  EXPECT_EQ(data.result.Data.size(), 2u);
  EXPECT_EQ(data.result.Data.at("noads").Value, "false");
  EXPECT_EQ(data.result.Data.at("noads").Permission, UserDataPermission::Public);
  // The unknown key "nothing" is dropped from the answer instead of coming back with an empty
  // value.
  EXPECT_EQ(title.result.Data, (std::map<std::string, std::string>{{"spinlimit", "3"}}));
  ASSERT_EQ(news.result.News.size(), 1u);
  EXPECT_EQ(news.result.News[0].Title, "New");
  EXPECT_EQ(friends.results, 1);
  EXPECT_TRUE(friends.result.Friends.empty());
}

TEST_F(InProcessBackendClientTest, TwoPhonesBecomeFriendsThroughTheServerFunctions) {
  // A separate inbox for the second phone lets the test choose when each phone hears its answers.
  engine::Inbox other_inbox;
  InProcessBackendClient other(*core_, other_inbox);
  Outcome<LoginResult> other_login;
  other.LoginWithDeviceId({"", "device-b", true}, other_login.OnResult(), other_login.OnError());
  Outcome<AndroidDevicePushNotificationRegistrationResult> registered;
  // The push token has to be registered before "SendPush" runs, or there would be no device to
  // count as delivered below.
  other.AndroidDevicePushNotificationRegistration({"token-b", false, ""}, registered.OnResult(),
                                                  registered.OnError());
  other_inbox.Deliver();
  ASSERT_EQ(registered.results, 1);
  const std::string bob = other_login.result.PlayFabId;

  Login(*client_, "device-a");
  Outcome<AddFriendResult> add;
  Outcome<ExecuteServerFunctionResult> mutual, push;
  client_->AddFriend({bob}, add.OnResult(), add.OnError());
  // The argument key is spelled "targetid" here but "targetId" for "SendPush"; the two functions
  // are called with different spellings.
  client_->ExecuteServerFunction({"AddFriend", {{"targetid", bob}}, true}, mutual.OnResult(),
                                 mutual.OnError());
  client_->ExecuteServerFunction(
      {"SendPush",
       {{"targetId", bob}, {"subject", "New Friend!"}, {"body", "A added you as a friend!"}},
       true},
      push.OnResult(), push.OnError());
  inbox_.Deliver();
  ASSERT_EQ(mutual.results, 1) << mutual.error.GenerateErrorReport();
  ASSERT_EQ(push.results, 1) << push.error.GenerateErrorReport();
  EXPECT_EQ(push.result.FunctionResult.at("delivered"), 1);

  // Alice's add is a request until Bob adds her back himself.
  Outcome<GetFriendsListResult> before_answer, bobs_friends;
  Outcome<AddFriendResult> answer;
  // The same list is asked for on both sides of the answering add. The first is empty although the
  // other player has already added this one, and the second holds exactly that player.
  other.GetFriendsList({}, before_answer.OnResult(), before_answer.OnError());
  other.AddFriend({client_->PlayFabId()}, answer.OnResult(), answer.OnError());
  other.GetFriendsList({}, bobs_friends.OnResult(), bobs_friends.OnError());
  other_inbox.Deliver();
  EXPECT_TRUE(before_answer.result.Friends.empty());
  ASSERT_EQ(answer.results, 1);
  ASSERT_EQ(bobs_friends.result.Friends.size(), 1u);
  EXPECT_EQ(bobs_friends.result.Friends[0].FriendPlayFabId, client_->PlayFabId());
  // Reads the queued messages from the core by device token, which proves the push reached this
  // device and was not just reported as delivered.
  auto delivered = core_->TakePushMessages("token-b");
  ASSERT_TRUE(delivered.ok());
  ASSERT_EQ(delivered->size(), 1u);
  EXPECT_EQ(delivered->front().subject, "New Friend!");
}

TEST_F(InProcessBackendClientTest, AnswersOutliveTheClientThatAsked) {
  Outcome<GetTimeResult> time;
  {
    // The client is destroyed at the end of this block, before the delivery. The Outcome is
    // declared outside it because its handler still runs afterwards.
    InProcessBackendClient short_lived(*core_, inbox_);
    short_lived.GetTime({}, time.OnResult(), time.OnError());
  }
  inbox_.Deliver();
  ASSERT_EQ(time.results, 1);
  EXPECT_EQ(time.result.Time, clock_->Now());
}

TEST_F(InProcessBackendClientTest, TextFormsReadWellAndHideTokens) {
  LoginResult login = Login(*client_, "device-a");
  Outcome<GetRealtimeAuthenticationTokenResult> token;
  client_->GetRealtimeAuthenticationToken({"realtime-app"}, token.OnResult(), token.OnError());
  inbox_.Deliver();
  ASSERT_FALSE(token.result.AuthenticationToken.empty());
  EXPECT_EQ(ToText(token.result).find(token.result.AuthenticationToken), std::string::npos);
  // Takes the part after the last dot. Without a dot, npos + 1 wraps to 0 and the whole token is
  // used.
  const std::string signature =
      token.result.AuthenticationToken.substr(token.result.AuthenticationToken.rfind('.') + 1);
  // Stricter than the search for the whole token, which would miss a text that shows only the
  // signature.
  EXPECT_EQ(ToText(token.result).find(signature), std::string::npos);

  std::string text = ToText(login);
  EXPECT_NE(text.find("\"PlayFabId\":\"" + login.PlayFabId + "\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"NewlyCreated\":true"), std::string::npos) << text;
  // The milliseconds are printed as three digits even when they are zero, and the trailing Z marks
  // UTC.
  EXPECT_EQ(FormatBackendTime(clock_->Now()), "2025-06-01T12:00:00.000Z");
}

}  // namespace
}  // namespace dustup::platform
