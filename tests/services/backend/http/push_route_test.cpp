/*
 * Calls the push route through ApiRouter::Handle, with no HTTP server between, and checks who is
 * given which message. SetUp leaves exactly one message, from Alice, waiting for Bob, and
 * registers a device each for Bob and Carol. Take asks as the holder of a ticket for the messages
 * of a device token, and Bodies unpacks the reply. Taking a message uses it up, so the order of
 * the Take calls within a test matters.
 */
#include <gtest/gtest.h>

#include "services/backend/http/backend_api.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

namespace wire = protocol::backend::http;
using nlohmann::json;

// The network phone's push channel: Bob's phone asks for what waits for its device.
class PushRoute : public BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be checked here
    // before core_ is used.
    if (IsSkipped()) return;
    router_ = std::make_unique<http::ApiRouter>(http::ApiRouter::Options{std::chrono::minutes(10), 1000, {}});
    http::AddBackendRoutes(*router_, *core_);
    alice_ = NewPlayer("alice-device", &alice_id_);
    bob_ = NewPlayer("bob-device", &bob_id_);
    carol_ = NewPlayer("carol-device", &carol_id_);
    // Bob's device is registered before the push is sent, so there is a channel for the message to
    // wait in.
    ASSERT_TRUE(core_->RegisterPushDevice(bob_, {"bob-token", false, ""}).ok());
    ASSERT_TRUE(core_->RegisterPushDevice(carol_, {"carol-token", false, ""}).ok());
    ASSERT_TRUE(core_->AddFriend(alice_, bob_id_).ok());
    ASSERT_TRUE(core_->ExecuteFunction(alice_, {"SendPush",
                                                {{"targetId", bob_id_},
                                                 {"subject", "New Friend!"},
                                                 {"body", "Alice added you as a friend!"}}})
                    .ok());
  }

  http::ApiReply Take(const std::string& ticket, const std::string& token) {
    // An empty ticket leaves the authorization empty, not a bare prefix, so the request looks like
    // one from a phone that never logged in.
    const std::string authorization = ticket.empty() ? "" : std::string(wire::kBearerPrefix) + ticket;
    return router_->Handle({wire::kTakePushMessages.path, authorization, {},
                            json(wire::TakePushMessagesRequest{token}).dump()});
  }
  static std::vector<std::string> Bodies(const http::ApiReply& reply) {
    std::vector<std::string> bodies;
    // A reply that does not hold this JSON throws, which gtest reports as a failure. An empty
    // result therefore means a proper answer without messages, not an error body.
    for (const auto& m : json::parse(reply.body).get<wire::TakePushMessagesResponse>().Messages) bodies.push_back(m.Body);
    return bodies;
  }

  std::unique_ptr<http::ApiRouter> router_;
  // The plain names hold the session tickets that Take sends; the names with `_id_` hold the
  // player ids, used as push target and friend and compared with a message's sender.
  std::string alice_, alice_id_, bob_, bob_id_, carol_, carol_id_;
};

TEST_F(PushRoute, HandsTheReceiverItsMessagesOnceWithTheSender) {
  const http::ApiReply first = Take(bob_, "bob-token");
  ASSERT_EQ(first.status, 200) << first.body;
  const auto answer = json::parse(first.body).get<wire::TakePushMessagesResponse>();
  ASSERT_EQ(answer.Messages.size(), 1u);
  // The sender is given by player id, not by a display name.
  EXPECT_EQ(answer.Messages[0].From, alice_id_);
  EXPECT_EQ(answer.Messages[0].Subject, "New Friend!");
  EXPECT_EQ(answer.Messages[0].Body, "Alice added you as a friend!");
  const http::ApiReply again = Take(bob_, "bob-token");
  ASSERT_EQ(again.status, 200);
  EXPECT_TRUE(Bodies(again).empty()) << "a message is handed over once";
}

TEST_F(PushRoute, RefusesWhatIsNotTheCallersToTake) {
  struct Case {
    const char* what;
    bool bobs_ticket;  // else no ticket at all
    std::string token;
    int status;
  };
  // Each row has one thing wrong. The first pairs a good token with no ticket and gets 401; the
  // others use Bob's own ticket, so their 400 comes from the token alone.
  const Case cases[] = {
      {"no session ticket", false, "bob-token", 401},
      {"an empty token", true, "", 400},
      {"a token with a control character", true, std::string("bob\x01token"), 400},
      {"a token too long", true, std::string(2000, 'x'), 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Take(c.bobs_ticket ? bob_ : std::string(), c.token).status, c.status);
  }
  // None of that took Bob's message away.
  EXPECT_EQ(Bodies(Take(bob_, "bob-token")), std::vector<std::string>{"Alice added you as a friend!"});
}

TEST_F(PushRoute, AnotherPlayersDeviceTokenHandsOverNothingOfTheirs) {
  // Carol knows Bob's token: she gets none of Bob's messages through it.
  const http::ApiReply carol = Take(carol_, "bob-token");
  // Using another player's token shows up as a successful answer with no messages in it, not as a
  // refusal.
  ASSERT_EQ(carol.status, 200) << carol.body;
  EXPECT_TRUE(Bodies(carol).empty());
  // And her own device's channel stays hers alone.
  EXPECT_TRUE(Bodies(Take(carol_, "carol-token")).empty());
  // Nor did her asking clear Bob's message away: it still waits for his phone.
  EXPECT_EQ(Bodies(Take(bob_, "bob-token")), std::vector<std::string>{"Alice added you as a friend!"});
}

}  // namespace
}  // namespace dustup::services::backend::testing
