#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/chat/enet_chat_client.h"
#include "protocol/chat/chat_wire.h"
#include "protocol/sealing/sealed_channel.h"
#include "services/backend/backend_core.h"
#include "services/chat/backend_chat_directory.h"
#include "services/chat/chat_server.h"
#include "tests/services/chat/chat_recorder.h"
#include "tests/services/relay/enet_phones.h"

// The chat sealing every packet of a connection with the session key issued with the
// player's token: players talk as before, and nothing replayed or changed on the way is
// ever handled.
namespace dustup::testing {
namespace {

namespace sealing = protocol::sealing;
namespace chat_wire = protocol::chat;
using services::relay::testing::ClientSocket;
using services::relay::testing::ServiceUntil;

struct Player {
  std::string id, token, key;
};

class SealedChat : public ::testing::Test {
 protected:
  void SetUp() override {
    services::backend::BackendOptions backend_options;
    backend_options.log = [](const std::string&) {};
    auto opened = services::backend::BackendCore::Open(backend_options);
    ASSERT_TRUE(opened.ok());
    backend_ = std::move(opened).value();
    services::backend::BackendCore* backend = backend_.get();
    services::chat::ChatServerOptions server;
    server.port = 0;
    server.keyring.key_of = [backend](const sealing::KeyId& id) { return std::optional(backend->SessionKeyOf(id)); };
    server.keyring.id_of = [backend](std::string_view token) { return std::optional(backend->SessionKeyIdOf(token)); };
    services::chat::ChatOptions options;
    options.log = [](const std::string&) {};
    server_ = std::make_unique<services::chat::ChatServer>(options, services::chat::ChatDirectoryFor(*backend_), server);
    ASSERT_TRUE(server_->Start());
  }

  Player Named(const std::string& name) {
    auto login = backend_->LoginWithDevice({"device-of-" + name, true});
    EXPECT_TRUE(login.ok());
    EXPECT_TRUE(backend_->UpdateDisplayName(login->session_ticket, name).ok());
    auto token = backend_->GetRealtimeToken(login->session_ticket, "dustup-chat");
    EXPECT_TRUE(token.ok());
    return {login->player_id, token->token, token->session_key};
  }

  std::unique_ptr<platform::EnetChatClient> Client(ChatRecorder& recorder, const Player& player,
                                                   std::uint16_t port = 0) {
    auto client = std::make_unique<platform::EnetChatClient>(
        platform::EnetChatOptions{"127.0.0.1", port != 0 ? port : server_->Port(), 400}, recorder);
    client->UseBackgroundSendReceiveThread = true;
    EXPECT_TRUE(client->Connect("dustup-chat", "v1.0", {player.id, player.token, player.key}));
    return client;
  }

  static bool Until(const std::vector<platform::ChatClient*>& clients, const std::function<bool()>& done) {
    for (int turn = 0; turn < 2500; ++turn) {
      for (platform::ChatClient* client : clients) client->Service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  std::unique_ptr<services::backend::BackendCore> backend_;
  std::unique_ptr<services::chat::ChatServer> server_;
};

TEST_F(SealedChat, PlayersTalkThroughTheSealAndALateOneGetsTheHistory) {
  ChatRecorder ann, bob, late;
  auto annClient = Client(ann, Named("Annabel"));
  auto bobClient = Client(bob, Named("Barnaby"));
  ASSERT_TRUE(Until({annClient.get(), bobClient.get()}, [&] { return ann.connected && bob.connected; }));
  annClient->Subscribe({"PublicLobby"});
  bobClient->Subscribe({"PublicLobby"});
  ASSERT_TRUE(Until({annClient.get(), bobClient.get()}, [&] { return ann.subscribed.size() == 1 && bob.subscribed.size() == 1; }));
  annClient->PublishMessage("PublicLobby", "howdy");
  ASSERT_TRUE(Until({annClient.get(), bobClient.get()}, [&] { return !bob.lines.empty() && !ann.lines.empty(); }));
  EXPECT_EQ(bob.lines, std::vector<std::string>{"Annabel: howdy"});
  auto lateClient = Client(late, Named("Cyrus"));
  ASSERT_TRUE(Until({lateClient.get()}, [&] { return late.connected > 0; }));
  lateClient->Subscribe({"PublicLobby"});
  ASSERT_TRUE(Until({lateClient.get()}, [&] { return !late.lines.empty(); }));
  EXPECT_EQ(late.lines, std::vector<std::string>{"Annabel: howdy"});
  EXPECT_EQ(server_->SealRefusals(), 0u);
}

TEST_F(SealedChat, AReplayedHelloAndAChangedLineAreDroppedAndCounted) {
  // A listener on the channel, to hear whatever gets published.
  ChatRecorder ear;
  auto earClient = Client(ear, Named("Eartha"));
  ASSERT_TRUE(Until({earClient.get()}, [&] { return ear.connected > 0; }));
  earClient->Subscribe({"PublicLobby"});
  ASSERT_TRUE(Until({earClient.get()}, [&] { return ear.subscribed.size() == 1; }));

  // A phone played by hand, so the test holds its frames as the path sees them.
  const Player speaker = Named("Speaker");
  ClientSocket socket(1);
  ClientSocket::Link& link = socket.Connect(server_->Port());
  ASSERT_TRUE(ServiceUntil({&socket}, [&] { return !link.packets.empty(); }));
  std::optional<sealing::Salt> salt = sealing::ReadHello(link.packets.front());
  ASSERT_TRUE(salt);
  sealing::SealedChannel channel(sealing::SealedChannel::Side::Phone, sealing::Service::Chat,
                                 *sealing::ReadSessionKey(speaker.key), *salt);
  const std::string admission = channel.Seal(chat_wire::Hello(speaker.id, speaker.token, "dustup-chat", "v1.0"));
  socket.Send(link, admission);
  socket.Flush();
  socket.Send(link, channel.Seal(chat_wire::Subscribe({"PublicLobby"})));
  socket.Flush();
  ASSERT_TRUE(ServiceUntil({&socket}, [&] { return link.packets.size() >= 3; })) << "no welcome and subscription";

  // The hello again, from another socket: that socket's own salt does not open it.
  ClientSocket thief(1, "127.0.0.3");
  ClientSocket::Link& stolen = thief.Connect(server_->Port());
  ASSERT_TRUE(ServiceUntil({&thief}, [&] { return !stolen.packets.empty(); }));
  thief.Send(stolen, admission);
  thief.Flush();
  ASSERT_TRUE(ServiceUntil({&thief}, [&] { return server_->SealRefusals() == 1; }));

  // A line changed on the way, then the same line repeated: neither is published.
  std::string changed = channel.Seal(chat_wire::Publish("PublicLobby", "the gold is at the mine"));
  changed[changed.size() - 20] = static_cast<char>(changed[changed.size() - 20] ^ 0x10);
  const std::string honest = channel.Seal(chat_wire::Publish("PublicLobby", "see you at noon"));
  socket.Send(link, changed);
  socket.Send(link, honest);
  socket.Send(link, honest);
  socket.Flush();
  ASSERT_TRUE(Until({earClient.get()}, [&] { return !ear.lines.empty(); }));
  ASSERT_TRUE(ServiceUntil({&socket}, [&] { return server_->SealRefusals() == 3; }));
  // The repeat came after the honest line on the one ordered channel: counted, so handled
  // by now had it been taken; a few more turns for anything late all the same.
  for (int turn = 0; turn < 50; ++turn) {
    earClient->Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(ear.lines, std::vector<std::string>{"Speaker: see you at noon"});
  thief.Service(10);
  EXPECT_EQ(stolen.packets.size(), 1u) << "the thief heard nothing but the hello";
}

TEST_F(SealedChat, APhoneWithAKeyNeverSpeaksInClearToAChatThatDoesNotSeal) {
  services::chat::ChatOptions options;
  options.log = [](const std::string&) {};
  services::chat::ChatServerOptions plain;
  plain.port = 0;
  services::chat::ChatServer unsealed(options, services::chat::ChatDirectoryFor(*backend_), plain);
  ASSERT_TRUE(unsealed.Start());
  ChatRecorder recorder;
  auto client = Client(recorder, Named("Wary"), unsealed.Port());
  ASSERT_TRUE(Until({client.get()}, [&] { return recorder.disconnected > 0; }));
  EXPECT_EQ(recorder.connected, 0);
  ASSERT_FALSE(recorder.debug.empty());
  EXPECT_NE(recorder.debug.front().find("does not seal"), std::string::npos) << recorder.debug.front();
  unsealed.Stop();
}

}  // namespace
}  // namespace dustup::testing
