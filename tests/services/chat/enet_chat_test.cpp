#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "platform/chat/enet_chat_client.h"
#include "services/chat/chat_server.h"
#include "tests/services/chat/chat_recorder.h"

namespace dustup::testing {
namespace {

using services::chat::ChatDirectory;
using services::chat::ChatOptions;
using services::chat::ChatServer;

// The chat over UDP on loopback: a server on a free port and network clients that send
// from their own worker.
class EnetChat : public ::testing::Test {
 protected:
  void SetUp() override {
    ChatOptions options;
    options.log = [](const std::string&) {};
    ChatDirectory directory;
    directory.verify = [](const std::string& player, const std::string& token) { return token == "token-of-" + player; };
    directory.display_name = [](const std::string& player) { return "Name of " + player; };
    server_ = std::make_unique<ChatServer>(options, directory, [] {
      services::chat::ChatServerOptions loopback;
      loopback.port = 0;
      return loopback;
    }());
    ASSERT_TRUE(server_->Start());
  }

  std::unique_ptr<platform::EnetChatClient> Client(ChatRecorder& recorder, const std::string& player,
                                                   const std::string& token) {
    auto client = std::make_unique<platform::EnetChatClient>(
        platform::EnetChatOptions{"127.0.0.1", server_->Port(), 3000}, recorder);
    client->UseBackgroundSendReceiveThread = true;
    EXPECT_TRUE(client->Connect("dustup-chat", "v1.0", {player, token, {}}));
    return client;
  }

  // Services the clients until `done` holds, a bounded number of times, a few ms apart.
  bool Until(const std::vector<platform::ChatClient*>& clients, const std::function<bool()>& done) {
    // 2500 turns with a 2 ms sleep each give a wait of at least five seconds before it counts as
    // failed.
    for (int turn = 0; turn < 2500; ++turn) {
      for (platform::ChatClient* client : clients) client->Service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  std::unique_ptr<ChatServer> server_;
};

TEST_F(EnetChat, TwoClientsTalkInTheChannelAndALateOneGetsTheHistory) {
  // Declared before the clients, so the recorders are destroyed after the clients that report to
  // them.
  ChatRecorder ann, bob, late;
  auto annClient = Client(ann, "P-ANN", "token-of-P-ANN");
  auto bobClient = Client(bob, "P-BOB", "token-of-P-BOB");
  ASSERT_TRUE(Until({annClient.get(), bobClient.get()}, [&] { return ann.connected && bob.connected; }));
  annClient->Subscribe({"PublicLobby"});
  bobClient->Subscribe({"PublicLobby"});
  // Both must be in the channel before the message goes out, or the test could not tell live
  // delivery from history.
  ASSERT_TRUE(Until({annClient.get(), bobClient.get()}, [&] { return ann.subscribed.size() == 1 && bob.subscribed.size() == 1; }));
  annClient->PublishMessage("PublicLobby", "howdy");
  ASSERT_TRUE(Until({annClient.get(), bobClient.get()}, [&] { return !bob.lines.empty() && !ann.lines.empty(); }));
  EXPECT_EQ(bob.lines, std::vector<std::string>{"Name of P-ANN: howdy"});
  EXPECT_EQ(ann.lines, std::vector<std::string>{"Name of P-ANN: howdy"});
  auto lateClient = Client(late, "P-CY", "token-of-P-CY");
  ASSERT_TRUE(Until({lateClient.get()}, [&] { return late.connected > 0; }));
  lateClient->Subscribe({"PublicLobby"});
  ASSERT_TRUE(Until({lateClient.get()}, [&] { return !late.lines.empty(); }));
  // The newcomer connected after the message was sent, so this line can only come from the
  // channel's history.
  EXPECT_EQ(late.lines, std::vector<std::string>{"Name of P-ANN: howdy"});
  EXPECT_EQ(lateClient->State(), platform::ChatState::ConnectedToFrontEnd);
}

TEST_F(EnetChat, AForgedIdentityIsRefusedAndDisconnected) {
  ChatRecorder forger;
  auto client = Client(forger, "P-ANN", "token-of-P-BOB");
  ASSERT_TRUE(Until({client.get()}, [&] { return forger.disconnected > 0; }));
  EXPECT_EQ(forger.connected, 0);
  EXPECT_EQ(client->State(), platform::ChatState::Disconnected);
  EXPECT_FALSE(client->PublishMessage("PublicLobby", "I am Annabel"));
}

TEST_F(EnetChat, AnUnreachableServiceEndsInDisconnected) {
  ChatRecorder recorder;
  const std::uint16_t port = server_->Port();
  server_->Stop();
  platform::EnetChatClient client(platform::EnetChatOptions{"127.0.0.1", port, 200}, recorder);
  client.UseBackgroundSendReceiveThread = true;
  ASSERT_TRUE(client.Connect("dustup-chat", "v1.0", {"P-ANN", "token-of-P-ANN", {}}));
  ASSERT_TRUE(Until({&client}, [&] { return recorder.disconnected > 0; }));
  EXPECT_EQ(recorder.connected, 0);
  ASSERT_FALSE(recorder.debug.empty());
}

}  // namespace
}  // namespace dustup::testing
