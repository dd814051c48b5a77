#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "protocol/chat/chat_wire.h"
#include "services/chat/chat_core.h"

namespace dustup::services::chat {
namespace {

namespace wire = protocol::chat;

// A chat core with its transport written down: what each connection was sent, which
// connections the core closed. Two players hold tokens; their display names differ
// from their ids.
class ChatCoreTest : public ::testing::Test {
 protected:
  ChatCoreTest() { Make(ChatOptions{}); }

  // Builds the core anew with the given options. The recorded packets, closed ids and clock are
  // not reset, so a case that wants its own options calls this before anyone joins.
  void Make(ChatOptions options) {
    ChatDirectory directory;
    // The callbacks look into the fixture's maps when called, not when the core is built. A token
    // is good only if it is the one listed under that very player id.
    directory.verify = [this](const std::string& player, const std::string& token) {
      auto it = tokens_.find(player);
      return it != tokens_.end() && it->second == token;
    };
    directory.display_name = [this](const std::string& player) { return names_[player]; };
    core_ = std::make_unique<ChatCore>(
        options, directory, [this](ConnectionId id, std::string packet) { sent_[id].push_back(std::move(packet)); },
        [this](ConnectionId id) { closed_.insert(id); });
  }

  // Opens a connection and says hello as `player` with `token`.
  ConnectionId Join(const std::string& player, const std::string& token, const std::string& app = "dustup-chat") {
    const ConnectionId id = next_++;
    core_->Open(id);
    core_->Receive(id, wire::Hello(player, token, app, "v1.0"), now_);
    return id;
  }
  // Joins with the player's listed token and subscribes to PublicLobby, the channel Say publishes
  // to. Join alone leaves a connection that listens to no channel.
  ConnectionId Admitted(const std::string& player) {
    const ConnectionId id = Join(player, tokens_[player]);
    core_->Receive(id, wire::Subscribe({"PublicLobby"}), now_);
    return id;
  }
  void Say(ConnectionId id, const std::string& text) { core_->Receive(id, wire::Publish("PublicLobby", text), now_); }

  // Parses again everything sent to the connection since it opened and keeps the messages with the
  // given op, so repeated calls return the earlier ones too. A packet that does not parse fails
  // the test but does not stop the loop.
  std::vector<wire::ServerMessage> Received(ConnectionId id, const std::string& op) {
    std::vector<wire::ServerMessage> out;
    for (const std::string& packet : sent_[id]) {
      auto message = wire::ReadServerMessage(packet, nullptr);
      EXPECT_TRUE(message.has_value()) << packet;
      if (message && message->op == op) out.push_back(*message);
    }
    return out;
  }
  // Every channel message a connection heard, as "sender: text", in order.
  std::vector<std::string> Heard(ConnectionId id) {
    std::vector<std::string> lines;
    // One packet can carry several messages, as history may; senders[i] goes with messages[i].
    for (const auto& m : Received(id, wire::op::kMessages)) {
      for (std::size_t i = 0; i < m.senders.size(); ++i) lines.push_back(m.senders[i] + ": " + m.messages[i]);
    }
    return lines;
  }
  int RefusalOf(ConnectionId id) {
    auto refused = Received(id, wire::op::kRefused);
    // 0 means no refusal was sent; otherwise the latest code counts.
    return refused.empty() ? 0 : refused.back().code;
  }

  std::map<std::string, std::string> tokens_{{"P-ANN", "ann-token"}, {"P-BOB", "bob-token"}, {"P-CY", "cy-token"}};
  std::map<std::string, std::string> names_{{"P-ANN", "Annabel"}, {"P-BOB", "Barnaby"}, {"P-CY", "Cyrus"}};
  std::unique_ptr<ChatCore> core_;
  std::map<ConnectionId, std::vector<std::string>> sent_;
  std::set<ConnectionId> closed_;
  // Ids only go up, so a new connection never inherits the packets or the closed mark of an
  // earlier one.
  ConnectionId next_ = 1;
  double now_ = 100.0;
};

TEST_F(ChatCoreTest, ListenersHearEveryMessageInOrderUnderTheSendersDisplayName) {
  const ConnectionId ann = Admitted("P-ANN");
  const ConnectionId bob = Admitted("P-BOB");
  Say(ann, "howdy");
  Say(bob, "draw!");
  Say(ann, "too slow");
  const std::vector<std::string> expected{"Annabel: howdy", "Barnaby: draw!", "Annabel: too slow"};
  EXPECT_EQ(Heard(ann), expected);
  EXPECT_EQ(Heard(bob), expected);
  ASSERT_EQ(Received(ann, wire::op::kWelcome).size(), 1u);
  // One result for each channel asked for, here just PublicLobby.
  EXPECT_EQ(Received(ann, wire::op::kSubscribed).at(0).results, std::vector<bool>{true});
}

TEST_F(ChatCoreTest, ANewListenerGetsTheBoundedHistoryOldestFirst) {
  ChatOptions options;
  options.history_length = 3;
  options.channel_messages_per_sender_per_second = 5;  // all five are said at one moment
  Make(options);
  const ConnectionId ann = Admitted("P-ANN");
  for (const char* text : {"one", "two", "three", "four", "five"}) Say(ann, text);
  const ConnectionId bob = Admitted("P-BOB");
  EXPECT_EQ(Heard(bob), (std::vector<std::string>{"Annabel: three", "Annabel: four", "Annabel: five"}));
  EXPECT_EQ(core_->HistorySize("PublicLobby"), 3u);
}

TEST_F(ChatCoreTest, OnlyAListenerMaySpeakInAChannel) {
  // Ann has said hello with a good token but has not subscribed, so her message is neither
  // delivered nor kept in the history.
  const ConnectionId ann = Join("P-ANN", "ann-token");
  const ConnectionId bob = Admitted("P-BOB");
  Say(ann, "unseen");
  EXPECT_TRUE(Heard(bob).empty());
  EXPECT_EQ(core_->HistorySize("PublicLobby"), 0u);
}

// The claims made in a hello, and the refusal code expected as a plain number on the wire.
struct Forgery {
  const char* name;
  std::string player, token, app;
  int code;
};

class ForgedIdentity : public ChatCoreTest, public ::testing::WithParamInterface<Forgery> {};

// The chat admits a player only on a token the backend issued to exactly that player.
TEST_P(ForgedIdentity, IsRefusedAndCutOff) {
  const Forgery& f = GetParam();
  // A third player listens, so that anything the forger gets through would be heard; this is also
  // the one connection counted as admitted at the end.
  const ConnectionId listener = Admitted("P-CY");
  const ConnectionId forger = Join(f.player, f.token, f.app);
  EXPECT_EQ(RefusalOf(forger), f.code);
  EXPECT_TRUE(closed_.count(forger));
  EXPECT_TRUE(Received(forger, wire::op::kWelcome).empty());
  // Packets can still arrive after the core has asked for the close. They must have no effect.
  core_->Receive(forger, wire::Subscribe({"PublicLobby"}), now_);
  Say(forger, "I am Annabel");
  EXPECT_TRUE(Heard(listener).empty());
  EXPECT_EQ(core_->AdmittedCount(), 1u);
}

// Each row spoils one thing. Bob's token is genuine but not for P-ANN, and "Annabel" is a display
// name where an id is required. The last row has a matching id and token, so its code 3 comes from
// the application name alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForgedIdentity,
    ::testing::Values(Forgery{"NoToken", "P-ANN", "", "dustup-chat", 2},
                      Forgery{"AnotherPlayersToken", "P-ANN", "bob-token", "dustup-chat", 2},
                      Forgery{"ANameForAnId", "Annabel", "ann-token", "dustup-chat", 2},
                      Forgery{"UnknownPlayer", "P-NOBODY", "ann-token", "dustup-chat", 2},
                      Forgery{"AnotherApplication", "P-ANN", "ann-token", "other-app", 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ChatCoreTest, AnythingBeforeHelloCutsTheClientOff) {
  // Opened by hand, because Join would send the hello this case leaves out.
  const ConnectionId id = next_++;
  core_->Open(id);
  core_->Receive(id, wire::Subscribe({"PublicLobby"}), now_);
  EXPECT_EQ(RefusalOf(id), static_cast<int>(wire::RefusalCode::BadHello));
  EXPECT_TRUE(closed_.count(id));
}

struct Misbehaviour {
  const char* name;
  std::string packet;
  wire::RefusalCode code;
};

// Bob, already admitted and listening, sends one bad packet between two good messages from Ann.
class BadClient : public ChatCoreTest, public ::testing::WithParamInterface<Misbehaviour> {};

// A client over the bounds is cut off; the channel and its other listeners go on.
TEST_P(BadClient, IsCutOffWithoutDisturbingTheChannel) {
  const ConnectionId ann = Admitted("P-ANN");
  const ConnectionId bob = Admitted("P-BOB");
  Say(ann, "before");
  core_->Receive(bob, GetParam().packet, now_);
  EXPECT_EQ(RefusalOf(bob), static_cast<int>(GetParam().code));
  EXPECT_TRUE(closed_.count(bob));
  EXPECT_FALSE(closed_.count(ann));
  Say(ann, "after");
  EXPECT_EQ(Heard(ann), (std::vector<std::string>{"Annabel: before", "Annabel: after"}));
  // Only "before" and "after" are kept; the bad packet added nothing to the history.
  EXPECT_EQ(core_->HistorySize("PublicLobby"), 2u);
  // The one cut off hears nothing more.
  EXPECT_EQ(Heard(bob), std::vector<std::string>{"Annabel: before"});
}

// The 5000 leading spaces are legal JSON and the message text is one character, so that row is
// refused for the size of the whole packet. The unknown op and the deep nesting are well-formed
// JSON and still count as Malformed. The second hello has valid credentials, but the connection it
// comes from is already admitted.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadClient,
    ::testing::Values(
        Misbehaviour{"OversizedMessage", wire::Publish("PublicLobby", std::string(501, 'x')), wire::RefusalCode::Oversized},
        Misbehaviour{"OversizedPacket", std::string(5000, ' ') + wire::Publish("PublicLobby", "x"),
                     wire::RefusalCode::Oversized},
        Misbehaviour{"NotJson", "{\"op\":", wire::RefusalCode::Malformed},
        Misbehaviour{"UnknownOp", "{\"op\":\"shout\"}", wire::RefusalCode::Malformed},
        Misbehaviour{"DeepNesting", "{\"op\":\"publish\",\"x\":[[[[[[1]]]]]]}", wire::RefusalCode::Malformed},
        Misbehaviour{"SecondHello", wire::Hello("P-ANN", "ann-token", "dustup-chat", "v1.0"), wire::RefusalCode::BadHello}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ChatCoreTest, AFloodingClientIsCutOffAndAPatientOneIsNot) {
  ChatOptions options;
  options.rate_burst = 3;
  options.rate_per_second = 1;
  Make(options);
  const ConnectionId ann = Admitted("P-ANN");
  const ConnectionId bob = Admitted("P-BOB");
  // Annabel speaks once a second for ten seconds: always within the allowance.
  for (int i = 0; i < 10; ++i) {
    // At one message a second, each second gives back what the last message used, so ten in a row
    // stay within a burst of 3.
    now_ += 1.0;
    Say(ann, "tick " + std::to_string(i));
  }
  EXPECT_FALSE(closed_.count(ann));
  // Barnaby sends four at once: the burst of three goes out, the fourth cuts him off.
  for (int i = 0; i < 4; ++i) Say(bob, "spam " + std::to_string(i));
  EXPECT_EQ(RefusalOf(bob), static_cast<int>(wire::RefusalCode::Flooding));
  EXPECT_TRUE(closed_.count(bob));
  now_ += 1.0;
  Say(ann, "still here");
  const std::vector<std::string> heard = Heard(ann);
  // "spam 3" is the fourth message and must not go out, while "spam 2", the last within the burst,
  // was delivered before the cut.
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "Barnaby: spam 3"), 0);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "Barnaby: spam 2"), 1);
  EXPECT_EQ(heard.back(), "Annabel: still here");
}

TEST_F(ChatCoreTest, PrivateMessagesReachTheReceiverAndTheSenderOnly) {
  const ConnectionId ann = Admitted("P-ANN");
  const ConnectionId bob = Admitted("P-BOB");
  const ConnectionId cy = Admitted("P-CY");
  // The receiver is addressed by player id, while the message shows the sender's display name. The
  // sender gets a copy as well.
  core_->Receive(ann, wire::PrivateTo("P-BOB", "meet at noon"), now_);
  ASSERT_EQ(Received(bob, wire::op::kPrivate).size(), 1u);
  EXPECT_EQ(Received(bob, wire::op::kPrivate)[0].sender, "Annabel");
  EXPECT_EQ(Received(bob, wire::op::kPrivate)[0].message, "meet at noon");
  EXPECT_EQ(Received(ann, wire::op::kPrivate).size(), 1u);
  EXPECT_TRUE(Received(cy, wire::op::kPrivate).empty());
}

TEST_F(ChatCoreTest, AStatusReachesThoseWhoShareAChannel) {
  const ConnectionId ann = Admitted("P-ANN");
  const ConnectionId bob = Admitted("P-BOB");
  // Admitted but in no channel, so this connection shares none with Ann and hears nothing of her
  // status.
  const ConnectionId loner = Join("P-CY", "cy-token");
  core_->Receive(ann, wire::Status(2, "dueling"), now_);
  ASSERT_EQ(Received(bob, wire::op::kStatus).size(), 1u);
  EXPECT_EQ(Received(bob, wire::op::kStatus)[0].user, "Annabel");
  EXPECT_EQ(Received(bob, wire::op::kStatus)[0].status, 2);
  EXPECT_TRUE(Received(bob, wire::op::kStatus)[0].gotMessage);
  EXPECT_TRUE(Received(loner, wire::op::kStatus).empty());
  // Unlike a private message, a status is not echoed to the one who sent it.
  EXPECT_TRUE(Received(ann, wire::op::kStatus).empty());
}

TEST_F(ChatCoreTest, AClosedConnectionLeavesItsChannels) {
  const ConnectionId ann = Admitted("P-ANN");
  const ConnectionId bob = Admitted("P-BOB");
  // Tells the core that the connection has ended on the transport's side; closed_ records the
  // opposite direction, closes the core asks for. Bob must leave both the channel and the admitted
  // count.
  core_->Closed(bob);
  Say(ann, "anyone?");
  EXPECT_TRUE(Heard(bob).empty());
  EXPECT_EQ(core_->AdmittedCount(), 1u);
}

}  // namespace
}  // namespace dustup::services::chat
