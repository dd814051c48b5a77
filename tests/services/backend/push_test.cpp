#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "services/backend/limits.h"
#include "services/backend/push.h"
#include "tests/services/backend/backend_fixture.h"
#include "tests/services/backend/store_fixture.h"

namespace dustup::services::backend::testing {
namespace {

// Alice has Bob on her list, but Bob has not added her back, and Carol is on nobody's list. Bob
// owns two devices and the others one each. Cases that need mutual friends must add the other
// direction themselves.
class PushTest : public BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so this one has to stop by itself
    // before it uses core_.
    if (IsSkipped()) return;
    // The listener appends under the mutex, so heard_ stays whole whichever thread it is called
    // on.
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
    // Whatever the setup caused to be announced is dropped, so each case counts from zero.
    heard_.clear();
  }

  // ASSERT_TRUE returns from this helper only. A failed registration marks the case as failed, but
  // the caller goes on.
  void Register(const std::string& ticket, const std::string& token) {
    ASSERT_TRUE(core_->RegisterPushDevice(ticket, {token, false, ""}).ok());
  }

  // Taking removes the messages, so a second call for the same token shows only what arrived in
  // between. A failure is recorded and answered with an empty list.
  std::vector<PushMessage> Take(const std::string& token) {
    auto taken = core_->TakePushMessages(token);
    EXPECT_TRUE(taken.ok());
    return taken.ok() ? taken.value() : std::vector<PushMessage>{};
  }

  // The result is handed back unchecked, because many callers expect a refusal.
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
  // The answer counts devices, not players: one push to Bob is delivered twice.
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

  // The listener hears of each device separately, the phone before the tablet, as they were
  // registered.
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_EQ(heard_[0].device_token, "token-bob-phone");
  EXPECT_EQ(heard_[1].device_token, "token-bob-tablet");
}

TEST_F(PushTest, PushesGoOnlyToFriends) {
  // The list that counts is the sender's: Alice never added Carol. An unknown target gets a
  // different error, so the two cases can be told apart.
  auto sent = Send(alice_, carol_id_);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().code, ErrorCode::NotFriends);
  auto unknown = Send(alice_, "NOSUCHPLAYER");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().code, ErrorCode::AccountNotFound);
  EXPECT_TRUE(Take("token-carol").empty());
  // A refused push is neither queued nor announced.
  EXPECT_TRUE(heard_.empty());
}

TEST_F(PushTest, ATokenStaysWithTheAccountThatRegisteredItFirst) {
  auto taken = core_->RegisterPushDevice(carol_, {"token-bob-tablet", true, "mine now"});
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().code, ErrorCode::DeviceTokenTaken);
  // Bob's tablet still hears Bob's pushes, and nothing of Carol's.
  ASSERT_TRUE(Send(alice_, bob_id_).ok());
  std::vector<PushMessage> tablet = Take("token-bob-tablet");
  // Exactly one message also proves that the confirmation "mine now", asked for by the refused
  // registration, was not put into the tablet's queue.
  ASSERT_EQ(tablet.size(), 1u);
  EXPECT_EQ(tablet.front().player_id, bob_id_);
  // The owner registering again is a refresh, not a conflict.
  Register(bob_, "token-bob-tablet");
}

TEST_F(PushTest, AnAccountKeepsOnlyItsNewestDevices) {
  std::string dave = NewPlayer("device-dave");
  // One device more than the limit, so exactly one has to give way.
  const int devices = Limits::kMaxPushDevicesPerPlayer + 1;
  for (int i = 0; i < devices; ++i) {
    Register(dave, "dave-" + std::to_string(i));
    // Each registration gets a time of its own, which leaves no doubt about which is the oldest.
    clock_->Advance(std::chrono::seconds(1));
  }
  // The oldest was given up, so another account may take it; the rest are still Dave's.
  EXPECT_TRUE(core_->RegisterPushDevice(carol_, {"dave-0", false, ""}).ok());
  // The second oldest token is still held, so no more was given up than needed.
  auto kept = core_->RegisterPushDevice(carol_, {"dave-1", false, ""});
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.error().code, ErrorCode::DeviceTokenTaken);
}

// Mutual friends, the way the game makes them: each adds the other.
void MakeFriends(BackendCore& core, const std::string& ticket, const std::string& id,
                 const std::string& other_ticket, const std::string& other_id) {
  (void)core.AddFriend(ticket, other_id);
  // Only this answer is checked. The first addition may already stand, as Alice's of Bob does from
  // SetUp, whereas none of the callers has made this one before.
  ASSERT_TRUE(core.AddFriend(other_ticket, id).ok());
}

// One relation between sender and receiver, with the allowance it leads to.
struct FloodCase {
  const char* name;
  bool added_back;    // the receiver has the sender on his own list
  std::size_t kept;   // pushes each of the receiver's devices holds after the flood
};

class PushFlood : public PushTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(PushFlood, OneSenderIsBoundedInEachWindow) {
  const FloodCase& c = GetParam();
  if (c.added_back) MakeFriends(*core_, alice_, alice_id_, bob_, bob_id_);
  const std::string body(Limits::kMaxPushBodyBytes, 'x');
  std::size_t refused = 0;
  // The clock stands still during the loop, so all 1000 sends fall into one window.
  for (int i = 0; i < 1000; ++i) {
    auto answer = core_->ExecuteFunction(
        alice_, {"SendPush", {{"targetId", bob_id_}, {"subject", "Challenge!"}, {"body", body}}});
    // Only TooManyRequests is counted. A send that failed for another reason would leave the sum
    // short and fail the case.
    if (!answer.ok() && answer.error().code == ErrorCode::TooManyRequests) ++refused;
  }
  // The sender is told it is over its allowance rather than answered "delivered: 0".
  EXPECT_EQ(refused, 1000 - c.kept);
  // Both devices hold the full allowance, so it counts pushes and not deliveries. The listener
  // therefore heard twice as many.
  EXPECT_EQ(Take("token-bob-phone").size(), c.kept);
  EXPECT_EQ(Take("token-bob-tablet").size(), c.kept);
  EXPECT_EQ(heard_.size(), 2 * c.kept);
  // A new window lets the sender through again.
  clock_->Advance(std::chrono::seconds(Limits::kPushWindowSeconds + 1));
  ASSERT_TRUE(Send(alice_, bob_id_).ok());
  // The queues were emptied above, so the one message here is the new window's.
  EXPECT_EQ(Take("token-bob-phone").size(), 1u);
}

// The last argument turns each case's name into the test's suffix. GoogleTest accepts only
// letters, digits and underscores there, so the names are written without spaces.
INSTANTIATE_TEST_SUITE_P(
    Senders, PushFlood,
    ::testing::Values(
        FloodCase{"StrangerWhoAddedTheReceiver", false,
                  static_cast<std::size_t>(Limits::kMaxPushesToNonFriend)},
        FloodCase{"Friend", true, static_cast<std::size_t>(Limits::kMaxPushesPerSender)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PushTest, ManySendersTogetherAreBoundedPerReceiver) {
  // Five senders more than the receiver's bound, each sending once. None comes near an allowance
  // of its own, so only the bound on the receiver can hold back the surplus.
  const int senders = Limits::kMaxPushesPerTarget + 5;
  for (int i = 0; i < senders; ++i) {
    std::string id;
    std::string ticket = NewPlayer("device-sender-" + std::to_string(i), &id);
    MakeFriends(*core_, ticket, id, bob_, bob_id_);
    (void)Send(ticket, bob_id_);
  }
  EXPECT_EQ(Take("token-bob-phone").size(), static_cast<std::size_t>(Limits::kMaxPushesPerTarget));
  // The bound is the receiver's: Carol's phone is not affected by Bob's flood.
  std::string id;
  std::string ticket = NewPlayer("device-late-sender", &id);
  MakeFriends(*core_, ticket, id, carol_, carol_id_);
  ASSERT_TRUE(Send(ticket, carol_id_).ok());
  EXPECT_EQ(Take("token-carol").size(), 1u);
}

// Accounts made to flood a player each add the player and push: together they have only
// the strangers' allowance, and the player's real friend still gets through.
TEST_F(PushTest, StrangersTogetherCannotSpendAFriendsAllowance) {
  MakeFriends(*core_, alice_, alice_id_, bob_, bob_id_);
  for (int i = 0; i < 10; ++i) {
    std::string id;
    const std::string ticket = NewPlayer("device-stranger-" + std::to_string(i), &id);
    ASSERT_TRUE(core_->AddFriend(ticket, bob_id_).ok());
    for (int push = 0; push < 2; ++push) (void)Send(ticket, bob_id_);
  }
  EXPECT_EQ(Take("token-bob-phone").size(), static_cast<std::size_t>(Limits::kMaxStrangerPushesPerTarget));
  auto challenge = Send(alice_, bob_id_);
  ASSERT_TRUE(challenge.ok()) << DescribeError(challenge.error());
  EXPECT_EQ(Take("token-bob-phone").size(), 1u);
}

TEST_F(PushTest, AQueueNobodyTakesKeepsItsNewestMessages) {
  // The loop below sends kMaxPushesPerSender in each window, an allowance that holds only once Bob
  // has added Alice back.
  MakeFriends(*core_, alice_, alice_id_, bob_, bob_id_);
  const int total = Limits::kMaxQueuedPushesPerDevice + 20;
  for (int i = 0; i < total; ++i) {
    // The clock passes the window each time the allowance is used up, so no send is refused and
    // only the queue's length decides what is lost.
    if (i > 0 && i % Limits::kMaxPushesPerSender == 0) {
      clock_->Advance(std::chrono::seconds(Limits::kPushWindowSeconds + 1));
    }
    auto sent = core_->ExecuteFunction(
        alice_, {"SendPush", {{"targetId", bob_id_}, {"subject", "n"}, {"body", std::to_string(i)}}});
    ASSERT_TRUE(sent.ok()) << i << " " << DescribeError(sent.error());
  }
  std::vector<PushMessage> kept = Take("token-bob-phone");
  ASSERT_EQ(kept.size(), static_cast<std::size_t>(Limits::kMaxQueuedPushesPerDevice));
  // The body is the message's index. With 20 more sent than the queue holds, indexes 0 to 19 are
  // dropped and the oldest one left is 20.
  EXPECT_EQ(kept.front().body, std::to_string(total - Limits::kMaxQueuedPushesPerDevice));
  EXPECT_EQ(kept.back().body, std::to_string(total - 1));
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
  // A confirmation comes from no player, so its sender is empty. It still passes through the queue
  // and the listener like any push.
  EXPECT_EQ(messages.front().sender_id, "");
  ASSERT_EQ(heard_.size(), 1u);
}

TEST_F(PushTest, BadRegistrationsAreRefused) {
  auto empty = core_->RegisterPushDevice(alice_, {"", false, ""});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().code, ErrorCode::InvalidArgument);
  // The token itself is acceptable here, so it is the empty ticket that causes the refusal.
  auto unauthenticated = core_->RegisterPushDevice("", {"token-x", false, ""});
  ASSERT_FALSE(unauthenticated.ok());
  EXPECT_EQ(unauthenticated.error().code, ErrorCode::InvalidSessionTicket);
}

// What the phone's "SendPush" is checked against, and the owner's giving a token up.
class PushRulesTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    if (IsSkipped()) return;
    for (const char* id : {"A", "B", "C"}) AddAccount(id);
    // The friendship goes one way only: A has added B, and B has not added A.
    Execute("INSERT INTO friends(player_id, friend_id, created_at) VALUES ('A', 'B', 0)");
  }

  // Asks for the verdict without delivering anything. It answers Ok for C, whom A has not added,
  // so friendship itself is not judged here.
  Error Admit(const std::string& sender, const std::string& receiver) {
    Store::Transaction transaction(store_, Store::Mode::Read);
    return push_.Admit(sender, receiver, now_);
  }

  // Delivers without asking Admit first. The commit is needed for the next Admit, in a transaction
  // of its own, to see the push.
  void Deliver(const std::string& sender, const std::string& receiver) {
    Store::Transaction transaction(store_, Store::Mode::Write);
    push_.Deliver(sender, receiver, "s", "b", now_);
    transaction.Commit();
  }

  // The time is fixed and no case moves it, so all pushes share one window.
  TimePoint now_ = FromUnixMillis(1'750'000'000'000);
  Push push_{store_};
};

TEST_F(PushRulesTest, ARefusalSaysWhy) {
  // B has no device registered here, yet the pushes still use up A's allowance.
  for (int i = 0; i < Limits::kMaxPushesToNonFriend; ++i) {
    EXPECT_EQ(Admit("A", "B").code, ErrorCode::Ok) << i;
    Deliver("A", "B");
  }
  Error refused = Admit("A", "B");
  EXPECT_EQ(refused.code, ErrorCode::TooManyRequests);
  // The text must name the missing friendship as the cause, since the error code alone is the same
  // for every allowance.
  EXPECT_NE(refused.message.find("not added you back"), std::string::npos) << refused.message;
  // Another receiver is not refused for it.
  EXPECT_EQ(Admit("A", "C").code, ErrorCode::Ok);
}

TEST_F(PushRulesTest, OnlyTheOwnerGivesATokenUp) {
  ASSERT_TRUE(push_.Register("A", {"token", false, ""}, now_).ok());
  auto stranger = push_.Release("B", "token");
  ASSERT_FALSE(stranger.ok());
  EXPECT_EQ(stranger.error().code, ErrorCode::InvalidArgument);
  // The refused release changed nothing: the token is still A's and B cannot register it. Only
  // after A's own release below does the same call succeed.
  EXPECT_EQ(push_.Register("B", {"token", false, ""}, now_).error().code,
            ErrorCode::DeviceTokenTaken);
  ASSERT_TRUE(push_.Release("A", "token").ok());
  EXPECT_TRUE(push_.Register("B", {"token", false, ""}, now_).ok());
}

}  // namespace
}  // namespace dustup::services::backend::testing
