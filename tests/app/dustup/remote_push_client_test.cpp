/*
 * Exercises the push client of a networked phone against a real HTTP server started in the test
 * process. Alice acts directly on the backend core, while Bob's login, token registration and
 * message polling go through HTTP. What comes back reaches the test through a shared inbox, which
 * Pump empties until a condition holds. The callbacks append to vectors, whose contents and
 * lengths show which messages came, from whom and how often.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/dustup/remote_push_client.h"
#include "services/backend/http/backend_http_server.h"
#include "tests/services/backend/backend_fixture.h"
#include "wiring/push_token.h"

namespace dustup::testing {
namespace {

namespace core = services::backend;

// A network phone's push client against the backend's HTTP API in this process: Bob's
// phone, and Alice, who sends him pushes through the server function.
class RemotePush : public core::testing::BackendFixture {
 protected:
  // The order matters: the base class sets up the core that the server is started on, and port 0
  // lets the system choose a free port, which is known only after Bind and is then passed to the
  // client.
  void SetUp() override {
    BackendFixture::SetUp();
    core::http::BackendHttpOptions options;
    options.port = 0;
    options.log = [](const std::string&) {};
    server_ = std::make_unique<core::http::BackendHttpServer>(options);
    std::string problem;
    ASSERT_TRUE(server_->Bind(&problem)) << problem;
    server_->Start(*core_);
    platform::HttpBackendOptions client;
    client.port = server_->Port();
    backend_ = std::make_shared<platform::HttpBackendClient>(client, inbox_, "dustup");
    // The client asks for messages every 50 ms, short enough for the 200 ms waits in the tests to
    // span several questions.
    push_ = std::make_unique<app::RemotePushClient>(backend_, inbox_, token_, std::chrono::milliseconds(50));
    alice_ = NewPlayer("alice-device", &alice_id_);
  }
  // The clients go before the server stops, so neither is left asking a server that has gone. The
  // push client was handed the backend client and therefore goes first.
  void TearDown() override {
    push_.reset();
    backend_.reset();
    server_->Stop();
  }

  template <typename Done>
  bool Pump(Done done) {
    // The deadline is real time, because the server answers on its own clock. The condition is
    // tested once more after the loop, so a success on the last delivery still counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      inbox_.Deliver();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  void Subscribe() {
    // A message without a notification is recorded as an empty body, which keeps senders and
    // bodies at matching indexes.
    push_->Subscribe([this](const std::string& token) { tokens_.push_back(token); },
                     [this](const platform::ReceivedPushMessage& m) {
                       froms_.push_back(m.From);
                       bodies_.push_back(m.Notification ? m.Notification->Body : "");
                     });
  }
  // Bob's phone logs in and registers its token, as the game does.
  void BobLogsIn() {
    // Every outcome sets done, so a refusal ends the wait at once instead of after 10 seconds. A
    // failed login then shows as an empty id.
    bool done = false;
    backend_->LoginWithDeviceId({"", "bob-device", true}, [&](const platform::LoginResult& r) {
      bob_id_ = r.PlayFabId;
      backend_->AndroidDevicePushNotificationRegistration({token_, true, "Push notifications registered successfully"},
                                                          [&](const auto&) { done = true; },
                                                          [&](const auto&) { done = true; });
    }, [&](const platform::BackendError&) { done = true; });
    ASSERT_TRUE(Pump([&] { return done; }));
    ASSERT_FALSE(bob_id_.empty());
    ASSERT_TRUE(core_->AddFriend(alice_, bob_id_).ok());
  }
  // The backend function runs straight on the core, so Alice needs no phone or HTTP client.
  void AlicePushes(const std::string& body) {
    ASSERT_TRUE(core_->ExecuteFunction(alice_, {"SendPush", {{"targetId", bob_id_}, {"subject", "New Friend!"}, {"body", body}}})
                    .ok());
  }

  // Declared before the clients that hold on to it, so it is destroyed after them.
  engine::Inbox inbox_;
  const std::string token_ = wiring::PushTokenFor("bob-device");
  std::unique_ptr<core::http::BackendHttpServer> server_;
  std::shared_ptr<platform::HttpBackendClient> backend_;
  std::unique_ptr<app::RemotePushClient> push_;
  std::string alice_, alice_id_, bob_id_;
  std::vector<std::string> tokens_, froms_, bodies_;
};

TEST_F(RemotePush, AnnouncesTheTokenThenBringsEachMessageOnceAfterTheLogin) {
  Subscribe();
  ASSERT_TRUE(Pump([&] { return !tokens_.empty(); }));
  EXPECT_EQ(tokens_, std::vector<std::string>{token_});
  BobLogsIn();
  AlicePushes("Alice added you as a friend!");
  // Waits for two or more, and the exact comparison that follows would expose a duplicate.
  ASSERT_TRUE(Pump([&] { return bodies_.size() >= 2; })) << bodies_.size();
  EXPECT_EQ(bodies_, (std::vector<std::string>{"Push notifications registered successfully", "Alice added you as a friend!"}));
  EXPECT_EQ(froms_, (std::vector<std::string>{"dustup", alice_id_}));
  // Several more questions go by: nothing comes twice.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  inbox_.Deliver();
  EXPECT_EQ(bodies_.size(), 2u);
}

TEST_F(RemotePush, MessagesSentWhileNobodyListensWaitForTheNextSubscriber) {
  Subscribe();
  BobLogsIn();
  // The confirmation has to be taken in first; otherwise it could be mistaken for the message sent
  // later.
  ASSERT_TRUE(Pump([&] { return bodies_.size() == 1; }));  // the confirmation
  // The menu goes for a duel: nobody listens while Alice pushes.
  push_->Unsubscribe();
  AlicePushes("while you were away");
  // Long enough for several questions: a client that still fetched after Unsubscribe would either
  // deliver the message here or lose it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  inbox_.Deliver();
  EXPECT_EQ(bodies_.size(), 1u);
  Subscribe();
  ASSERT_TRUE(Pump([&] { return bodies_.size() == 2; })) << bodies_.size();
  EXPECT_EQ(bodies_.back(), "while you were away");
}

// The same device must give the same token each time, different devices must differ, and the
// device id must not be readable inside the token.
TEST(PushToken, FollowsTheDeviceAndHidesIt) {
  EXPECT_EQ(wiring::PushTokenFor("phone-a"), wiring::PushTokenFor("phone-a"));
  EXPECT_NE(wiring::PushTokenFor("phone-a"), wiring::PushTokenFor("phone-b"));
  EXPECT_EQ(wiring::PushTokenFor("phone-a").find("phone-a"), std::string::npos);
}

}  // namespace
}  // namespace dustup::testing
