#include <gtest/gtest.h>

#include "services/backend/http/backend_api.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

namespace wire = protocol::backend::http;
using nlohmann::json;

class ApiRouterTest : public BackendFixture {
 protected:
  // Builds the router over the fixture's core and collects its access lines in access_, where a
  // test can inspect them.
  void SetUp() override {
    BackendFixture::SetUp();
    if (IsSkipped()) return;
    router_ = std::make_unique<http::ApiRouter>(http::ApiRouter::Options{
        std::chrono::minutes(10), 1000, [this](const std::string& line) { access_.push_back(line); }});
    http::AddBackendRoutes(*router_, *core_);
  }

  // An empty ticket gives an empty authorization value and not a bare prefix, which is how the
  // login cases are sent. An empty request id is the default, for calls that do not test replay.
  http::ApiReply Call(const wire::Route& route, const std::string& ticket, const std::string& body,
                      const std::string& request_id = {}) {
    const std::string authorization = ticket.empty() ? "" : std::string(wire::kBearerPrefix) + ticket;
    return router_->Handle({route.path, authorization, request_id, body});
  }

  // Decodes status and body together, and returns an int so that a mismatch is printed as a
  // number.
  static int CodeOf(const http::ApiReply& reply) {
    return static_cast<int>(wire::ErrorFromAnswer(reply.status, reply.body).code);
  }

  std::unique_ptr<http::ApiRouter> router_;
  std::vector<std::string> access_;
};

TEST_F(ApiRouterTest, AFailureIsAStatusWithTheCodeTheGameReactsTo) {
  std::string banned_id;
  NewPlayer("banned-device", &banned_id);
  ASSERT_TRUE(core_->SetBanned(banned_id, true).ok());
  const std::string ticket = NewPlayer("device-a");
  // One array more than the limit, wrapped in an object. The brackets are balanced, so the body is
  // well-formed JSON and its depth is the only thing wrong with it.
  std::string deep(wire::kMaxJsonDepth + 1, '[');
  deep = "{\"a\":" + deep + std::string(wire::kMaxJsonDepth + 1, ']') + "}";
  struct Case {
    const char* what;
    wire::Route route;
    std::string ticket;
    std::string body;
    int status;
    protocol::backend::ErrorCode code;
  };
  using protocol::backend::ErrorCode;
  // The status follows the kind of failure and not the code alone: InvalidArgument is 400 for a
  // malformed body but 413 for one that is a single byte over kMaxBodyBytes. The subtraction is
  // refused with 409 because the player starts with 1000 silver and 5000 is asked.
  const Case cases[] = {
      {"no session ticket", wire::kGetUserInventory, "", "{}", 401, ErrorCode::InvalidSessionTicket},
      {"a made-up ticket", wire::kGetUserInventory, "0123abcd", "{}", 401, ErrorCode::InvalidSessionTicket},
      {"a body that is not JSON", wire::kGetUserData, ticket, "{\"Keys\":", 400, ErrorCode::InvalidArgument},
      {"a body that is not an object", wire::kGetUserData, ticket, "[1,2]", 400, ErrorCode::InvalidArgument},
      {"a body nested too deeply", wire::kGetUserData, ticket, deep, 400, ErrorCode::InvalidArgument},
      {"a body too large", wire::kGetUserData, ticket, std::string(wire::kMaxBodyBytes + 1, ' '), 413,
       ErrorCode::InvalidArgument},
      {"a field of the wrong kind", wire::kAddUserVirtualCurrency, ticket,
       R"({"VirtualCurrency":"CH","Amount":"ten"})", 400, ErrorCode::InvalidArgument},
      {"not enough silver", wire::kSubtractUserVirtualCurrency, ticket,
       R"({"VirtualCurrency":"CH","Amount":5000})", 409, ErrorCode::InsufficientFunds},
      {"a banned account's login", wire::kLoginWithDeviceId, "", R"({"DeviceId":"banned-device"})", 403,
       ErrorCode::AccountBanned},
      {"an unknown device without account creation", wire::kLoginWithDeviceId, "",
       R"({"DeviceId":"nobody","CreateAccount":false})", 404, ErrorCode::AccountNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const http::ApiReply reply = Call(c.route, c.ticket, c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(CodeOf(reply), static_cast<int>(c.code)) << reply.body;
  }
  // The cases share one ticket, so a refused add or subtract that was applied after all would show
  // here.
  EXPECT_EQ(Balance(ticket, "CH"), 1000);
}

// On a server that counts the duel's statistics itself, what a phone posts of them over
// the API is answered as done and changes nothing, and an invented missions record is
// stored as far as the server counted.
TEST_F(ApiRouterTest, StatisticsAndMissionsAPhonePostsAreBoundedByWhatTheServerCounted) {
  EconomyOptions economy;
  economy.server_counts_statistics = true;
  core_->SetEconomy(economy);
  const std::string ticket = NewPlayer("device-a");
  for (const char* body : {R"({"Statistics":[{"StatisticName":"Kills","Value":2147483647}]})",
                           R"({"Statistics":[{"StatisticName":"Kills","Value":-5}]})",
                           R"({"Statistics":[{"StatisticName":"Silver","Value":2147483647}]})",
                           R"({"Statistics":[{"StatisticName":"FastestKill","Value":1}]})"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(Call(wire::kUpdatePlayerStatistics, ticket, body).status, 200);
  }
  const http::ApiReply read = Call(wire::kGetPlayerStatistics, ticket, R"({"StatisticNames":["Kills","Silver","FastestKill"]})");
  ASSERT_EQ(read.status, 200);
  EXPECT_EQ(json::parse(read.body).value("Statistics", json::array()), json::array()) << read.body;
  const std::string missions =
      R"([{"Name":"Slinger","Progress":10,"Limit":10,"IsCompleted":true,"IsCollected":false,"IsNotified":true}])";
  ASSERT_EQ(Call(wire::kUpdateUserData, ticket, json{{"Data", {{"Missions", missions}}}, {"Permission", "Public"}}.dump())
                .status,
            200);
  auto stored = core_->GetPlayerData(ticket, {"", {"Missions"}});
  ASSERT_TRUE(stored.ok());
  const json mission = json::parse(stored->at("Missions").value)[0];
  EXPECT_EQ(mission["Progress"], 0);
  EXPECT_FALSE(mission["IsCompleted"].get<bool>());
  EXPECT_TRUE(mission["IsNotified"].get<bool>());
}

TEST_F(ApiRouterTest, AnUnknownPathIsNotFound) {
  // Sent without a ticket, yet the answer is 404 and not 401: a path that does not exist is
  // reported as such before any session is asked for.
  const http::ApiReply reply = router_->Handle({"/v1/nothing-here", "", "", "{}"});
  EXPECT_EQ(reply.status, 404);
}

TEST_F(ApiRouterTest, ARequestIdAnsweredOnceIsAnsweredFromMemoryAndAppliedOnce) {
  const std::string ticket = NewPlayer("device-a");
  const std::string purchase = R"({"CatalogVersion":"guns","ItemId":"gun_silver","Price":600,"VirtualCurrency":"CH"})";
  const http::ApiReply first = Call(wire::kPurchaseItem, ticket, purchase, "purchase-1");
  ASSERT_EQ(first.status, 200) << first.body;
  // Same session, id and body as before, so the stored answer comes back. One purchase takes 1000
  // to 400; a second could not be paid from 400 and would have been refused, so status 200 with an
  // equal body means nothing was bought again.
  const http::ApiReply retried = Call(wire::kPurchaseItem, ticket, purchase, "purchase-1");
  EXPECT_EQ(retried.status, 200);
  EXPECT_EQ(retried.body, first.body);
  EXPECT_EQ(Balance(ticket, "CH"), 400);
  // A new id is a new purchase: this one cannot be paid for.
  const http::ApiReply second = Call(wire::kPurchaseItem, ticket, purchase, "purchase-2");
  EXPECT_EQ(CodeOf(second), static_cast<int>(protocol::backend::ErrorCode::InsufficientFunds));
  EXPECT_EQ(Balance(ticket, "CH"), 400);
}

TEST_F(ApiRouterTest, AnotherSessionCannotReplayARequestId) {
  const std::string a = NewPlayer("device-a");
  const std::string b = NewPlayer("device-b");
  const std::string add = R"({"VirtualCurrency":"CH","Amount":10})";
  ASSERT_EQ(Call(wire::kAddUserVirtualCurrency, a, add, "same-id").status, 200);
  // Both players start at 1000, so a's answer handed to b would also read 1010. What tells the
  // cases apart is b's own balance: 1000 + 10 if the add was applied, 1000 if it was merely
  // replayed.
  const http::ApiReply other = Call(wire::kAddUserVirtualCurrency, b, add, "same-id");
  ASSERT_EQ(other.status, 200);
  EXPECT_EQ(json::parse(other.body)["Balance"], 1010);
  // Still one add: 1020 would mean that b's request had been applied to a's wallet.
  EXPECT_EQ(Balance(a, "CH"), 1010);
  EXPECT_EQ(Balance(b, "CH"), 1010);
}

// A login carries no ticket, so nothing in the authorization separates the two devices, and they
// send the same request id. The router must therefore tell them apart by something else in the
// request.
TEST_F(ApiRouterTest, TwoDevicesLoggingInWithOneRequestIdGetTheirOwnAccounts) {
  auto login = [&](const std::string& device) {
    // The pieces join into a body such as {"DeviceId":"device-one","CreateAccount":true}, always
    // sent with an empty ticket and the request id 1.
    const http::ApiReply reply =
        Call(wire::kLoginWithDeviceId, "", R"({"DeviceId":")" + device + R"(","CreateAccount":true})", "1");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return json::parse(reply.body).get<wire::LoginResponse>();
  };
  const wire::LoginResponse first = login("device-one");
  const wire::LoginResponse second = login("device-two");
  EXPECT_NE(first.Result.PlayFabId, second.Result.PlayFabId);
  EXPECT_NE(first.SessionTicket, second.SessionTicket) << "another device's session was handed out";
  // The same device asking again still gets its own account.
  EXPECT_EQ(login("device-one").Result.PlayFabId, first.Result.PlayFabId);
}

TEST_F(ApiRouterTest, EveryRequestGetsOneAccessLineThatNeverHoldsTheTicket) {
  const http::ApiReply login = Call(wire::kLoginWithDeviceId, "", R"({"DeviceId":"device-log","CreateAccount":true})");
  ASSERT_EQ(login.status, 200);
  const std::string ticket = json::parse(login.body).get<wire::LoginResponse>().SessionTicket;
  ASSERT_FALSE(ticket.empty());
  // Drops the login's line, so that entries 0 and 1 belong to the two calls below.
  access_.clear();
  Call(wire::kGetUserInventory, ticket, "{}");
  Call(wire::kSubtractUserVirtualCurrency, ticket, R"({"VirtualCurrency":"CH","Amount":99999})");
  ASSERT_EQ(access_.size(), 2u);
  // rfind with position 0 can match only at the start, so this is a prefix test; whatever follows
  // on the line is left open.
  EXPECT_EQ(access_[0].rfind("event=request op=GetUserInventory status=200", 0), 0u) << access_[0];
  EXPECT_EQ(access_[1].rfind("event=refused op=SubtractUserVirtualCurrency status=409 code=1059", 0), 0u)
      << access_[1];
  for (const auto& line : access_) EXPECT_EQ(line.find(ticket), std::string::npos) << line;
}

// What a modified phone sends over the API is checked as the core checks it: on the
// default title with the economy's checks on, each of these is refused with 409, for its
// own reason, and leaves the wallet as it was.
TEST(HostilePhoneOverTheApi, ItsCurrencyCallsAreRefusedEachForItsReason) {
  // Opens a core of its own instead of using the fixture's, because the checks under test need the
  // default content directory. The clock is a manual one, so time does not move on by itself
  // during the test.
  BackendOptions options;
  options.clock = std::make_shared<ManualClock>();
  options.content_dir = BackendOptions::DefaultContentDirectory();
  options.log = [](const std::string&) {};
  auto opened = BackendCore::Open(options);
  ASSERT_TRUE(opened.ok()) << DescribeError(opened.error());
  std::unique_ptr<BackendCore> core = std::move(opened).value();
  http::ApiRouter router(http::ApiRouter::Options{std::chrono::minutes(10), 1000, {}});
  http::AddBackendRoutes(router, *core);
  auto login = core->LoginWithDevice({"device-hostile", true});
  ASSERT_TRUE(login.ok());
  const std::string bearer = std::string(wire::kBearerPrefix) + login->session_ticket;
  // Taken before the first case; the wallet must equal this after all of them.
  const Balances before = core->GetInventory(login->session_ticket)->balances;
  struct Case {
    const char* what;
    wire::Route route;
    std::string body;
    const char* why;  // part of the refusal's message
  };
  // These refusals share one status and one error code, so a piece of the message is what proves
  // that each was refused by the intended check. The two MatchPrize rows differ in that way: with
  // a Room the claim is held against the player's matches, without one against the prize of the
  // mode named in Reference.
  const Case cases[] = {
      {"an add with no reason", wire::kAddUserVirtualCurrency, R"({"VirtualCurrency":"CH","Amount":100000})",
       "only for a prize"},
      {"an invented prize", wire::kAddUserVirtualCurrency,
       R"({"VirtualCurrency":"CH","Amount":100,"Reason":"MatchPrize","Reference":"Newbie","Room":"no-such-room"})",
       "no match of yours"},
      {"a computer prize above the mode's", wire::kAddUserVirtualCurrency,
       R"({"VirtualCurrency":"CH","Amount":5000,"Reason":"MatchPrize","Reference":"Newbie"})", "prize of Newbie"},
      {"a mission never completed", wire::kAddUserVirtualCurrency,
       R"({"VirtualCurrency":"GD","Amount":3,"Reason":"MissionReward","Reference":"First Gun"})",
       "do not show that mission complete"},
      {"a spinner prize no slice pays", wire::kAddUserVirtualCurrency,
       R"({"VirtualCurrency":"GD","Amount":999,"Reason":"SpinnerPrize"})", "no slice"},
      {"silver for gold never taken", wire::kAddUserVirtualCurrency,
       R"({"VirtualCurrency":"CH","Amount":1000,"Reason":"Conversion"})", "no gold was taken"},
      {"a fee below the mode's", wire::kSubtractUserVirtualCurrency,
       R"({"VirtualCurrency":"CH","Amount":1,"Reason":"EntryFee","Reference":"Newbie"})", "fee of Newbie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The request id is left empty, as in a call that does not ask for replay.
    const http::ApiReply reply = router.Handle({c.route.path, bearer, "", c.body});
    EXPECT_EQ(reply.status, 409) << reply.body;
    EXPECT_EQ(static_cast<int>(wire::ErrorFromAnswer(reply.status, reply.body).code),
              static_cast<int>(protocol::backend::ErrorCode::PriceMismatch));
    EXPECT_NE(reply.body.find(c.why), std::string::npos) << reply.body;
  }
  EXPECT_EQ(core->GetInventory(login->session_ticket)->balances, before);
  // A new account has one ledger entry for each currency it opens with, so a ledger as long as the
  // list of balances shows that no refused call left an entry.
  EXPECT_EQ(core->RecentLedger(login->player_id, 100)->size(), before.size()) << "only the opening balances";
}

}  // namespace
}  // namespace dustup::services::backend::testing
