#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "protocol/chat/chat_wire.h"
#include "services/chat/chat_core.h"

// What one client can make the chat hold: channels are bounded in number, and a channel
// nobody listens to and nobody spoke in does not outlive its last listener.
namespace dustup::services::chat {
namespace {

namespace wire = protocol::chat;

class HostileChat : public ::testing::Test {
 protected:
  void Make(ChatOptions options) {
    ChatDirectory directory;
    directory.verify = [](const std::string& player, const std::string& token) { return token == player + "-token"; };
    directory.display_name = [](const std::string&) { return std::string(); };
    core_ = std::make_unique<ChatCore>(
        options, directory, [this](ConnectionId id, std::string packet) { sent_[id].push_back(std::move(packet)); },
        [this](ConnectionId id) { closed_.insert(id); });
  }
  ConnectionId Admit(const std::string& player) {
    const ConnectionId id = next_++;
    core_->Open(id);
    core_->Receive(id, wire::Hello(player, player + "-token", "dustup-chat", "v1.0"), 0.0);
    return id;
  }
  std::vector<bool> LastSubscription(ConnectionId id) {
    for (auto it = sent_[id].rbegin(); it != sent_[id].rend(); ++it) {
      auto message = wire::ReadServerMessage(*it, nullptr);
      if (message && message->op == wire::op::kSubscribed) return message->results;
    }
    return {};
  }

  // What a newcomer is sent of the channel's history: each message's sender.
  std::vector<std::string> HistorySenders(ConnectionId id, const std::string& channel) {
    for (const std::string& packet : sent_[id]) {
      auto message = wire::ReadServerMessage(packet, nullptr);
      if (message && message->op == wire::op::kMessages && message->channel == channel) return message->senders;
    }
    return {};
  }

  std::unique_ptr<ChatCore> core_;
  std::map<ConnectionId, std::vector<std::string>> sent_;
  std::set<ConnectionId> closed_;
  ConnectionId next_ = 1;
};

TEST_F(HostileChat, ACycleThroughEverNewChannelNamesLeavesNoChannelBehind) {
  Make(ChatOptions{});
  const ConnectionId hog = Admit("P-HOG");
  const ConnectionId other = Admit("P-ANN");
  core_->Receive(other, wire::Subscribe({"PublicLobby"}), 0.0);
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "junk-" + std::to_string(i);
    core_->Receive(hog, wire::Subscribe({name, "PublicLobby"}), 0.0);
    core_->Receive(hog, wire::Unsubscribe({name, "PublicLobby"}), 0.0);
  }
  // The lobby another player listens to stays; none of the hog's names do.
  EXPECT_EQ(core_->ChannelCount(), 1u);
  EXPECT_EQ(core_->AdmittedCount(), 2u);
  core_->Closed(other);
  EXPECT_EQ(core_->ChannelCount(), 0u);
}

TEST_F(HostileChat, NoSubscriptionOpensAChannelPastTheBoundAndOneWithHistoryStays) {
  ChatOptions options;
  options.max_channels = 3;
  Make(options);
  const ConnectionId ann = Admit("P-ANN");
  core_->Receive(ann, wire::Subscribe({"a", "b", "c", "d"}), 0.0);
  EXPECT_EQ(LastSubscription(ann), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(core_->ChannelCount(), 3u);
  // An existing channel can still be joined when the chat is at its bound.
  const ConnectionId bob = Admit("P-BOB");
  core_->Receive(bob, wire::Subscribe({"a", "e"}), 0.0);
  EXPECT_EQ(LastSubscription(bob), (std::vector<bool>{true, false}));

  core_->Receive(ann, wire::Publish("b", "kept for the next listener"), 0.0);
  core_->Closed(ann);
  core_->Closed(bob);
  // "b" keeps its history; "a" and "c" went with their listeners, so room came free.
  EXPECT_EQ(core_->ChannelCount(), 1u);
  EXPECT_EQ(core_->HistorySize("b"), 1u);
  const ConnectionId cy = Admit("P-CY");
  core_->Receive(cy, wire::Subscribe({"e", "b"}), 0.0);
  EXPECT_EQ(LastSubscription(cy), (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace dustup::services::chat

namespace dustup::services::chat {
namespace {

// Silent connections: one address holds only a few waiting for hello, and none outlives
// the hello deadline; a player from another address comes in meanwhile.
TEST_F(HostileChat, ConnectionsThatNeverSayHelloAreBoundedPerAddressAndLetGoAtTheDeadline) {
  const ChatOptions options;
  Make(options);
  std::vector<ConnectionId> silent;
  for (std::size_t i = 0; i < options.waiting_for_hello_per_address + 4; ++i) {
    silent.push_back(next_++);
    core_->Open(silent.back(), "10.0.0.1", 0.0);
  }
  const auto held = std::count_if(silent.begin(), silent.end(), [&](ConnectionId id) { return !closed_.count(id); });
  EXPECT_EQ(static_cast<std::size_t>(held), options.waiting_for_hello_per_address);

  const ConnectionId player = next_++;
  core_->Open(player, "10.0.0.2", 1.0);
  core_->Receive(player, wire::Hello("P-ANN", "P-ANN-token", "dustup-chat", "v1.0"), 1.0);
  EXPECT_EQ(core_->AdmittedCount(), 1u);

  core_->ExpireSilent(options.hello_deadline_seconds - 0.1);
  EXPECT_EQ(std::count_if(silent.begin(), silent.end(), [&](ConnectionId id) { return !closed_.count(id); }), held);
  core_->ExpireSilent(options.hello_deadline_seconds);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [&](ConnectionId id) { return closed_.count(id) == 1; }));
  EXPECT_FALSE(closed_.count(player)) << "an admitted player was let go with the silent ones";
  EXPECT_EQ(core_->AdmittedCount(), 1u);
  // The address's places are free again.
  const ConnectionId again = next_++;
  core_->Open(again, "10.0.0.1", 6.0);
  EXPECT_FALSE(closed_.count(again));
}

// A group of accounts posting as fast as each one's own allowance lets it: each is cut off
// past its share of the channel's second, and a newcomer's history still holds the
// channel's own conversation.
TEST_F(HostileChat, AGroupOfSendersCannotFillANewcomersHistory) {
  const ChatOptions options;
  Make(options);
  const ConnectionId ann = Admit("P-ANN");
  core_->Receive(ann, wire::Subscribe({"PublicLobby"}), 0.0);
  for (int i = 0; i < 5; ++i) core_->Receive(ann, wire::Publish("PublicLobby", "hello " + std::to_string(i)), 10.0 * i);
  const ConnectionId bob = Admit("P-BOB");
  core_->Receive(bob, wire::Subscribe({"PublicLobby"}), 50.0);
  for (int i = 0; i < 5; ++i) core_->Receive(bob, wire::Publish("PublicLobby", "hi " + std::to_string(i)), 50.0 + 10.0 * i);

  std::vector<ConnectionId> group;
  for (int account = 0; account < 7; ++account) {
    group.push_back(Admit("P-FLOOD-" + std::to_string(account)));
    core_->Receive(group.back(), wire::Subscribe({"PublicLobby"}), 100.0);
  }
  for (int round = 0; round < 8; ++round) {
    for (ConnectionId id : group) core_->Receive(id, wire::Publish("PublicLobby", "buy gold at ..."), 100.5);
  }
  EXPECT_TRUE(std::all_of(group.begin(), group.end(), [&](ConnectionId id) { return closed_.count(id) == 1; }));

  const ConnectionId newcomer = Admit("P-NEW");
  core_->Receive(newcomer, wire::Subscribe({"PublicLobby"}), 101.0);
  const std::vector<std::string> senders = HistorySenders(newcomer, "PublicLobby");
  EXPECT_EQ(std::count(senders.begin(), senders.end(), "P-ANN"), 5);
  EXPECT_EQ(std::count(senders.begin(), senders.end(), "P-BOB"), 5);
  for (int account = 0; account < 7; ++account) {
    EXPECT_LE(std::count(senders.begin(), senders.end(), "P-FLOOD-" + std::to_string(account)),
              static_cast<long>(options.channel_messages_per_sender_per_second));
  }
}

// Within every rate, one sender talking on and on keeps only its share of the history.
TEST_F(HostileChat, OneSendersShareOfTheHistoryIsBounded) {
  const ChatOptions options;
  Make(options);
  const ConnectionId ann = Admit("P-ANN");
  core_->Receive(ann, wire::Subscribe({"PublicLobby"}), 0.0);
  core_->Receive(ann, wire::Publish("PublicLobby", "anyone for a duel?"), 0.0);
  const ConnectionId talker = Admit("P-TALK");
  core_->Receive(talker, wire::Subscribe({"PublicLobby"}), 0.0);
  for (int i = 0; i < 60; ++i) core_->Receive(talker, wire::Publish("PublicLobby", std::to_string(i)), 2.0 * (i + 1));
  EXPECT_FALSE(closed_.count(talker));
  const ConnectionId newcomer = Admit("P-NEW");
  core_->Receive(newcomer, wire::Subscribe({"PublicLobby"}), 200.0);
  const std::vector<std::string> senders = HistorySenders(newcomer, "PublicLobby");
  EXPECT_EQ(std::count(senders.begin(), senders.end(), "P-ANN"), 1);
  EXPECT_EQ(static_cast<std::size_t>(std::count(senders.begin(), senders.end(), "P-TALK")), options.history_per_sender);
}

}  // namespace
}  // namespace dustup::services::chat
