#include <gtest/gtest.h>

#include "tests/social/social_phone.h"

namespace dustup::testing {
namespace {

// A push client the test drives: it hands out the token when the test says so.
class ScriptedPushClient final : public platform::PushClient {
 public:
  explicit ScriptedPushClient(engine::Inbox& inbox) : inbox_(inbox) {}

  void Subscribe(TokenReceived onToken, MessageReceived onMessage) override {
    on_token_ = std::move(onToken);
    on_message_ = std::move(onMessage);
    if (announce_at_subscribe) GiveToken("token-at-start");
  }
  void Unsubscribe() override { on_token_ = nullptr; }

  // Queued on the phone's inbox, as a real token notification is.
  void GiveToken(const std::string& token) {
    inbox_.Post([this, token] {
      if (on_token_) on_token_(token);
    });
  }
  void GiveMessage(platform::ReceivedPushMessage message) {
    inbox_.Post([this, message] {
      if (on_message_) on_message_(message);
    });
  }

  bool announce_at_subscribe = false;

 private:
  engine::Inbox& inbox_;
  TokenReceived on_token_;
  MessageReceived on_message_;
};

class PushRegistration : public ::testing::TestWithParam<bool> {
 protected:
  SocialServices services_;
  SocialPhone phone_{services_, "phone-p"};
  std::shared_ptr<ScriptedPushClient> push_ = std::make_shared<ScriptedPushClient>(phone_.world().inbox());
};

// The token may come before the login result or after it; either way the device is
// registered once both are there, and only then.
TEST_P(PushRegistration, HappensOnceTheLoginAndTheTokenAreBothThere) {
  const bool tokenFirst = GetParam();
  push_->announce_at_subscribe = tokenFirst;
  phone_.world().SetService<platform::PushClient>(push_);
  phone_.StartAtMenu();
  phone_.Run(0.5f);
  const char* kRegistration = "AndroidDevicePushNotificationRegistration";
  EXPECT_TRUE(phone_.Logged("PlayFab: login successful"));
  if (!tokenFirst) {
    EXPECT_EQ(phone_.client->Count(kRegistration), 0u);
    EXPECT_TRUE(phone_.firebase().pushToken.empty());
    push_->GiveToken("token-later");
    phone_.Run(0.2f);
  }
  EXPECT_EQ(phone_.client->Count(kRegistration), 1u);
  EXPECT_TRUE(phone_.Logged("PlayFab: Push Registration Successful"));
  EXPECT_FALSE(phone_.firebase().pushToken.empty());
  // The token's value is the device's address: it never reaches the log.
  for (const auto& line : phone_.world().log().Lines()) EXPECT_EQ(line.find("token-"), std::string::npos) << line;
  // The same token again registers nothing new; a new token registers again.
  push_->GiveToken(phone_.firebase().pushToken);
  phone_.Run(0.2f);
  EXPECT_EQ(phone_.client->Count(kRegistration), 1u);
  push_->GiveToken("token-renewed");
  phone_.Run(0.2f);
  EXPECT_EQ(phone_.client->Count(kRegistration), 2u);
}

INSTANTIATE_TEST_SUITE_P(Order, PushRegistration, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "TokenFirst" : "LoginFirst"); });

TEST(PushMessage, DataThenTitleThenBodyInTheSummary) {
  SocialServices services;
  SocialPhone phone(services, "phone-m");
  auto push = std::make_shared<ScriptedPushClient>(phone.world().inbox());
  phone.world().SetService<platform::PushClient>(push);
  phone.StartAtMenu();
  phone.Run(0.2f);
  platform::ReceivedPushMessage message;
  message.From = "sender-1";
  message.Data = {{"room", "R7"}};
  message.Notification = platform::PushNotification{"Challenge!", "Zed sent you a challenge!"};
  push->GiveMessage(message);
  phone.Run(0.1f);
  EXPECT_EQ(phone.firebase().lastMsg,
            "DATA: {\"room\":\"R7\"}\nTITLE: Challenge!\nBODY: Zed sent you a challenge!\n");
  EXPECT_TRUE(phone.Logged("PlayFab: Received a new message from: sender-1"));
  EXPECT_TRUE(phone.Logged("PlayFab: Received a message with data:"));
  EXPECT_TRUE(phone.Logged("PlayFab data element: room,R7"));
  EXPECT_TRUE(phone.Logged("PlayFab: Received a notification:"));
  // A message with neither leaves an empty summary.
  push->GiveMessage({"sender-2", {}, std::nullopt});
  phone.Run(0.1f);
  EXPECT_EQ(phone.firebase().lastMsg, "");
}

// A push goes to every device the receiver registered and to nobody else.
TEST(PushDelivery, ReachesEveryDeviceOfTheReceiverAndNoOtherDevice) {
  SocialServices services;
  SocialPhone sender(services, "phone-s");
  SocialPhone receiver(services, "phone-r");
  SocialPhone bystander(services, "phone-b");
  sender.StartAs("Sender");
  receiver.StartAs("Receiver");
  bystander.StartAs("Bystander");
  // The receiver's tablet: a second device of the same player, registered by its session.
  engine::Inbox tabletInbox;
  wiring::InProcessPushClient tablet(services.push, tabletInbox, "tablet-of-receiver");
  std::vector<std::string> tabletBodies;
  tablet.Subscribe([](const std::string&) {},
                   [&](const platform::ReceivedPushMessage& m) { tabletBodies.push_back(m.Notification->Body); });
  receiver.direct->AndroidDevicePushNotificationRegistration({"tablet-of-receiver", false, ""}, [](const auto&) {},
                                                             [](const auto&) { ADD_FAILURE() << "registration failed"; });
  receiver.world().inbox().Deliver();
  tabletInbox.Deliver();
  const std::string bystanderBefore = bystander.firebase().lastMsg;
  {
    engine::World::Scope scope(sender.world());
    sender.backend().AddFriend(receiver.PlayerId());
  }
  sender.Run(0.3f);
  receiver.Run(0.2f);
  bystander.Run(0.2f);
  tabletInbox.Deliver();
  EXPECT_EQ(receiver.firebase().lastMsg, "TITLE: New Friend!\nBODY: Sender added you as a friend!\n");
  EXPECT_EQ(tabletBodies, std::vector<std::string>{"Sender added you as a friend!"});
  EXPECT_EQ(bystander.firebase().lastMsg, bystanderBefore);
  EXPECT_FALSE(bystander.Logged("PlayFab: Received a new message from: " + sender.PlayerId()));
}

}  // namespace
}  // namespace dustup::testing
