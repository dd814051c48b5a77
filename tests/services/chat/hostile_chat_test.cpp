#include <gtest/gtest.h>

#include <map>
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
        [](ConnectionId) {});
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

  std::unique_ptr<ChatCore> core_;
  std::map<ConnectionId, std::vector<std::string>> sent_;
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
