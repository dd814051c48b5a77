#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/realtime/enet_relay_transport.h"
#include "services/relay/relay_server.h"
#include "tests/wiring/phone.h"

namespace dustup::platform::testing {
namespace {

// A relay server thread on a loopback port and two phones that reach it over ENet.
class EnetLoopbackTest : public RelayHarness {
 protected:
  struct NetPhone {
    engine::World world;
    std::shared_ptr<RelayRealtimeClient> client;
    Recorder recorder;
  };

  std::unique_ptr<NetPhone> Connect(const std::string& device, std::uint16_t port, bool sealed = false) {
    auto phone = std::make_unique<NetPhone>();
    EnetTransportOptions options;
    options.connect_timeout_ms = 500;
    phone->client = std::make_shared<RelayRealtimeClient>(
        phone->world.inbox(), phone->world.log(),
        std::make_unique<EnetRelayTransport>("127.0.0.1", port, options));
    phone->client->AddListener(&phone->recorder);
    phone->client->SetAuthValues(Credentials(device, nullptr, sealed));
    EXPECT_TRUE(phone->client->ConnectUsingSettings(kVersion));
    return phone;
  }

  // Frames the phones until `done` holds, a bounded number of times, a few ms apart.
  bool Until(const std::function<bool()>& done) {
    for (int turn = 0; turn < kTurns; ++turn) {
      for (NetPhone* phone : {a_.get(), b_.get()}) {
        if (phone != nullptr) phone->world.Tick(kFrame);
      }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  static constexpr int kTurns = 2500;  // 5 s at most on a quiet loopback
  std::unique_ptr<NetPhone> a_, b_;
};

TEST_F(EnetLoopbackTest, TwoPhonesJoinARoomOverUdpAndABufferedCallReachesTheLaterOne) {
  services::relay::RelayServerOptions server_options;
  server_options.port = 0;  // any free loopback port
  server_options.log = [](const std::string&) {};
  services::relay::RelayServer server(*relay_, server_options);
  ASSERT_TRUE(server.Start());
  ASSERT_NE(server.Port(), 0);

  a_ = Connect("net-phone-a", server.Port());
  b_ = Connect("net-phone-b", server.Port());
  ASSERT_TRUE(Until([&] { return a_->client->IsConnected() && b_->client->IsConnected(); }));
  EXPECT_EQ(relay_->PlayersOnline(), 2u);

  ASSERT_TRUE(a_->client->CreateRoom("duel-over-udp", RoomOptions{}));
  ASSERT_TRUE(Until([&] { return a_->client->InRoom(); }));
  ASSERT_TRUE(a_->client->RPC(0, "OpponentIsReady", json::array({"ready"}), RpcTarget::OthersBuffered));
  ASSERT_TRUE(a_->client->RPC(0, "RecieveEmoji", json::array({4}), RpcTarget::Others));
  // The property change comes back behind both calls on the same ordered channel: once it
  // is here, the relay has handled them, before the second phone is in the room.
  ASSERT_TRUE(a_->client->SetRoomCustomProperties({{"P1", "0"}}));
  ASSERT_TRUE(Until([&] { return !a_->recorder.property_changes.empty(); }));

  ASSERT_TRUE(b_->client->JoinRoom("duel-over-udp"));
  ASSERT_TRUE(Until([&] { return b_->client->InRoom() && !b_->recorder.calls.empty(); }));
  EXPECT_EQ(b_->recorder.Methods(), std::vector<std::string>{"OpponentIsReady"});
  EXPECT_EQ(b_->recorder.calls[0].first.Args, json::array({"ready"}));
  EXPECT_EQ(b_->recorder.calls[0].second.senderId, a_->client->LocalActorNumber());
  EXPECT_TRUE(Until([&] { return a_->recorder.Saw("PlayerEntered"); }));
  EXPECT_EQ(a_->client->PlayerCount(), 2);
  EXPECT_FALSE(b_->client->IsMasterClient());

  ASSERT_TRUE(b_->client->RPC(0, "OpponentWeaponDraw", json::array(), RpcTarget::Others));
  ASSERT_TRUE(Until([&] { return !a_->recorder.calls.empty(); }));
  EXPECT_EQ(a_->recorder.Methods(), std::vector<std::string>{"OpponentWeaponDraw"});

  // Hanging up is heard on the other side as the player leaving.
  b_->client->Disconnect();
  EXPECT_TRUE(Until([&] { return a_->recorder.Saw("PlayerLeft"); }));
  a_->client->Disconnect();
  server.Stop();
  EXPECT_EQ(relay_->PlayersOnline(), 0u);
}

// The same duel's traffic sealed: phones holding the session keys issued with their
// tokens, on a relay that seals with the backend's keys.
TEST_F(EnetLoopbackTest, SealedPhonesJoinARoomAndTheirCallsArriveInOrder) {
  services::relay::RelayServerOptions server_options;
  server_options.port = 0;
  server_options.log = [](const std::string&) {};
  services::backend::BackendCore* backend = backend_.get();
  server_options.keyring.key_of = [backend](const protocol::sealing::KeyId& id) {
    return std::optional(backend->SessionKeyOf(id));
  };
  server_options.keyring.id_of = [backend](std::string_view token) {
    return std::optional(backend->SessionKeyIdOf(token));
  };
  services::relay::RelayServer server(*relay_, server_options);
  ASSERT_TRUE(server.Start());

  a_ = Connect("sealed-phone-a", server.Port(), true);
  b_ = Connect("sealed-phone-b", server.Port(), true);
  ASSERT_TRUE(Until([&] { return a_->client->IsConnected() && b_->client->IsConnected(); }));
  ASSERT_TRUE(a_->client->CreateRoom("sealed-duel", RoomOptions{}));
  ASSERT_TRUE(Until([&] { return a_->client->InRoom(); }));
  ASSERT_TRUE(b_->client->JoinRoom("sealed-duel"));
  ASSERT_TRUE(Until([&] { return b_->client->InRoom() && a_->recorder.Saw("PlayerEntered"); }));
  for (const char* method : {"OpponentIsReady", "OpponentWeaponDraw", "RecieveEmoji"}) {
    ASSERT_TRUE(a_->client->RPC(0, method, json::array(), RpcTarget::Others));
  }
  ASSERT_TRUE(Until([&] { return b_->recorder.calls.size() == 3; }));
  EXPECT_EQ(b_->recorder.Methods(), (std::vector<std::string>{"OpponentIsReady", "OpponentWeaponDraw", "RecieveEmoji"}));
  EXPECT_GT(a_->client->Time(), 0.0) << "the shared clock runs on sealed pings";
  EXPECT_EQ(server.SealRefusals(), 0u);
  a_->client->Disconnect();
  b_->client->Disconnect();
  server.Stop();
}

// A phone given a key never sends its token to a relay that does not seal: it hears no
// hello, says why, and gives up.
TEST_F(EnetLoopbackTest, APhoneWithAKeyGivesUpOnARelayThatDoesNotSeal) {
  services::relay::RelayServerOptions server_options;
  server_options.port = 0;
  server_options.log = [](const std::string&) {};
  services::relay::RelayServer server(*relay_, server_options);
  ASSERT_TRUE(server.Start());
  a_ = Connect("wary-phone", server.Port(), true);
  ASSERT_TRUE(Until([&] { return a_->recorder.Saw("Disconnected"); }));
  const auto& lines = a_->world.log().Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("it does not seal its traffic") != std::string::npos;
  }));
  EXPECT_EQ(relay_->PlayersOnline(), 0u);
  server.Stop();
}

}  // namespace
}  // namespace dustup::platform::testing
