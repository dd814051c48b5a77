#include <gtest/gtest.h>

#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

class PushTest : public BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    core_->SetPushListener([this](const PushMessage& message) {
      std::lock_guard<std::mutex> lock(heard_mutex_);
      heard_.push_back(message);
    });
    alice_ = NewPlayer("device-alice", &alice_id_);
    bob_ = NewPlayer("device-bob", &bob_id_);
    carol_ = NewPlayer("device-carol", &carol_id_);
    Register(alice_, "token-alice");
    Register(bob_, "token-bob-phone");
    Register(bob_, "token-bob-tablet");
    Register(carol_, "token-carol");
    ASSERT_TRUE(core_->AddFriend(alice_, bob_id_).ok());
    heard_.clear();
  }

  void Register(const std::string& ticket, const std::string& token) {
    ASSERT_TRUE(core_->RegisterPushDevice(ticket, {token, false, ""}).ok());
  }

  std::vector<PushMessage> Take(const std::string& token) {
    auto taken = core_->TakePushMessages(token);
    EXPECT_TRUE(taken.ok());
    return taken.ok() ? taken.value() : std::vector<PushMessage>{};
  }

  Result<FunctionResult> Send(const std::string& ticket, const std::string& target) {
    return core_->ExecuteFunction(ticket, {"SendPush",
                                           {{"targetId", target},
                                            {"subject", "New Friend!"},
                                            {"body", "Alice added you as a friend!"}}});
  }

  std::mutex heard_mutex_;
  std::vector<PushMessage> heard_;
  std::string alice_, alice_id_, bob_, bob_id_, carol_, carol_id_;
};

TEST_F(PushTest, APushReachesEveryDeviceOfTheTargetAndNoOneElse) {
  auto sent = Send(alice_, bob_id_);
  ASSERT_TRUE(sent.ok()) << DescribeError(sent.error());
  EXPECT_EQ(sent->value.at("delivered"), 2);

  for (const char* token : {"token-bob-phone", "token-bob-tablet"}) {
    std::vector<PushMessage> messages = Take(token);
    ASSERT_EQ(messages.size(), 1u) << token;
    EXPECT_EQ(messages.front().subject, "New Friend!");
    EXPECT_EQ(messages.front().body, "Alice added you as a friend!");
    EXPECT_EQ(messages.front().sender_id, alice_id_);
    EXPECT_EQ(messages.front().player_id, bob_id_);
  }
  EXPECT_TRUE(Take("token-alice").empty());
  EXPECT_TRUE(Take("token-carol").empty());
  // Taking empties the device's queue.
  EXPECT_TRUE(Take("token-bob-phone").empty());

  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_EQ(heard_[0].device_token, "token-bob-phone");
  EXPECT_EQ(heard_[1].device_token, "token-bob-tablet");
}

TEST_F(PushTest, PushesGoOnlyToFriends) {
  auto sent = Send(alice_, carol_id_);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().code, ErrorCode::NotFriends);
  auto unknown = Send(alice_, "NOSUCHPLAYER");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().code, ErrorCode::AccountNotFound);
  EXPECT_TRUE(Take("token-carol").empty());
  EXPECT_TRUE(heard_.empty());
}

TEST_F(PushTest, ATokenFollowsTheAccountThatRegisteredItLast) {
  Register(carol_, "token-bob-tablet");  // Bob's tablet now runs Carol's account
  ASSERT_TRUE(Send(alice_, bob_id_).ok());
  EXPECT_EQ(Take("token-bob-phone").size(), 1u);
  EXPECT_TRUE(Take("token-bob-tablet").empty());
}

TEST_F(PushTest, RegistrationCanAskForAConfirmation) {
  std::string dave = NewPlayer("device-dave");
  ASSERT_TRUE(core_
                  ->RegisterPushDevice(
                      dave, {"token-dave", true, "Push notifications registered successfully"})
                  .ok());
  std::vector<PushMessage> messages = Take("token-dave");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.front().body, "Push notifications registered successfully");
  EXPECT_EQ(messages.front().sender_id, "");
  ASSERT_EQ(heard_.size(), 1u);
}

TEST_F(PushTest, BadRegistrationsAreRefused) {
  auto empty = core_->RegisterPushDevice(alice_, {"", false, ""});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().code, ErrorCode::InvalidArgument);
  auto unauthenticated = core_->RegisterPushDevice("", {"token-x", false, ""});
  ASSERT_FALSE(unauthenticated.ok());
  EXPECT_EQ(unauthenticated.error().code, ErrorCode::InvalidSessionTicket);
}

}  // namespace
}  // namespace dustup::services::backend::testing
