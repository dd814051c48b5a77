// The time of one remote call there and back through the relay on loopback (phone A
// calls, phone B answers with a call of its own: four legs), the relay's own ping (two
// legs), and a bare ENet ping-pong (two legs) measured in the same run: what the relay's
// JSON, admission state and routing add to the wire.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "protocol/relay/wire.h"
#include "protocol/sealing/sealed_channel.h"
#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"
#include "services/relay/relay_server.h"

namespace {

namespace backend = dustup::services::backend;
namespace relay = dustup::services::relay;
namespace wire = dustup::protocol::relay::wire;
namespace sealing = dustup::protocol::sealing;
using nlohmann::json;

// One ENet client: connect, send a text, wait for the next text.
class Peer {
 public:
  explicit Peer(std::uint16_t port) : host_(enet_host_create(nullptr, 1, 1, 0, 0)) {
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    peer_ = enet_host_connect(host_, &address, 1, 0);
    ENetEvent event;
    connected_ = enet_host_service(host_, &event, 2000) > 0 && event.type == ENET_EVENT_TYPE_CONNECT;
  }
  ~Peer() {
    if (peer_ != nullptr) enet_peer_reset(peer_);
    enet_host_destroy(host_);
  }
  bool connected() const { return connected_; }
  // Waits for the relay's hello and seals everything from then on with `key`.
  bool Seal(const sealing::SessionKey& key) {
    std::optional<std::string> hello = Next();
    std::optional<sealing::Salt> salt = hello ? sealing::ReadHello(*hello) : std::nullopt;
    if (!salt) return false;
    channel_ = std::make_unique<sealing::SealedChannel>(sealing::SealedChannel::Side::Phone, sealing::Service::Relay,
                                                        key, *salt);
    return true;
  }
  void Send(const std::string& plain) {
    const std::string text = channel_ ? channel_->Seal(plain) : plain;
    enet_peer_send(peer_, 0, enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
  }
  std::optional<std::string> Next(int timeout_ms = 2000) {
    ENetEvent event;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      if (enet_host_service(host_, &event, 1) <= 0 || event.type != ENET_EVENT_TYPE_RECEIVE) continue;
      std::string text(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
      enet_packet_destroy(event.packet);
      if (!channel_) return text;
      std::string plain;
      if (channel_->Open(text, plain) != sealing::SealedChannel::Opened::Ok) continue;
      return plain;
    }
    return std::nullopt;
  }
  // Waits for the next message of one type, dropping others.
  std::optional<json> NextOf(const std::string& type) {
    for (int i = 0; i < 50; ++i) {
      auto text = Next();
      if (!text) return std::nullopt;
      json message = json::parse(*text, nullptr, false);
      if (message.is_object() && message.value("type", "") == type) return message;
    }
    return std::nullopt;
  }

 private:
  ENetHost* host_;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  std::unique_ptr<sealing::SealedChannel> channel_;
};

void BM_BareEnetPingPong(benchmark::State& state) {
  enet_initialize();
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  // Port 0 lets the system pick a free port, which is read back from the socket below for the
  // client to use.
  address.port = 0;
  ENetHost* server = enet_host_create(&address, 4, 1, 0, 0);
  ENetAddress bound{};
  enet_socket_get_address(server->socket, &bound);
  std::atomic<bool> stop{false};
  // ENet hosts are not thread-safe, so this thread alone services the server host until it is
  // joined; the client has its own host on the benchmark thread.
  std::thread echo([&] {
    ENetEvent event;
    while (!stop) {
      // The two-millisecond wait also bounds how long the thread takes to notice the stop flag.
      if (enet_host_service(server, &event, 2) <= 0) continue;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        enet_peer_send(event.peer, 0,
                       enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
        enet_packet_destroy(event.packet);
        enet_host_flush(server);
      }
    }
  });
  {
    Peer client(bound.port);
    if (!client.connected()) state.SkipWithError("no connection");
    const std::string ping = json{{"type", "rpc"}, {"method", "Ping"}, {"args", {1}}}.dump();
    for (auto _ : state) {
      // SkipWithError marks the run as failed but does not leave the function, so the loop has to
      // break by itself.
      if (!client.connected()) break;
      client.Send(ping);
      if (!client.Next()) {
        state.SkipWithError("no echo");
        break;
      }
    }
  }
  stop = true;
  // The echo thread still uses the host, so it must have ended before the host is destroyed.
  echo.join();
  enet_host_destroy(server);
  enet_deinitialize();
}

void BM_RelayRemoteCallRoundTrip(benchmark::State& state) {
  backend::BackendOptions backend_options;
  backend_options.log = [](const std::string&) {};
  auto core = backend::BackendCore::Open(backend_options);
  if (!core.ok()) return state.SkipWithError("no backend");
  backend::BackendCore* tokens = core.value().get();
  relay::RelayOptions options;
  options.log = [](const std::string&) {};
  options.limits.messages_per_second = 1e9;  // the benchmark floods on purpose
  options.limits.message_burst = 1e9;
  options.limits.bytes_per_second = 1e12;
  options.limits.byte_burst = 1e12;
  relay::RelayCore relay_core(options, [tokens](const std::string& user, const std::string& token) {
    return tokens->VerifyRealtimeSignature(user, token);
  });
  // Arg 1: sealed as dustup-server seals, with the backend's own keys.
  const bool sealed = state.range(1) != 0;
  dustup::services::enet::SessionKeyring keyring;
  if (sealed) {
    keyring.key_of = [tokens](const sealing::KeyId& id) { return std::optional(tokens->SessionKeyOf(id)); };
    keyring.id_of = [tokens](std::string_view token) { return std::optional(tokens->SessionKeyIdOf(token)); };
  }
  relay::RelayServer server(relay_core, {"127.0.0.1", 0, 16, 2, [](const std::string&) {}, keyring});
  if (!server.Start()) return state.SkipWithError("relay did not start");
  {
    auto hello = [&](Peer& peer, const std::string& device) {
      auto login = tokens->LoginWithDevice({device, true});
      auto token = tokens->GetRealtimeToken(login->session_ticket, "bench");
      if (sealed && !peer.Seal(sealing::ReadSessionKey(token->session_key).value_or(sealing::SessionKey{}))) {
        state.SkipWithError("no hello");
      }
      peer.Send(json{{"type", "connect"}, {"game_version", "1.0"},
                     {"auth", {{"type", 0}, {"username", login->player_id}, {"token", token->token}}}}
                    .dump());
    };
    Peer a(server.Port());
    Peer b(server.Port());
    hello(a, "bench-a");
    hello(b, "bench-b");
    bool ready = a.NextOf(wire::kConnected) && b.NextOf(wire::kConnected);
    a.Send(json{{"type", "create_room"}, {"name", "bench"}, {"max_players", 2}}.dump());
    ready = ready && a.NextOf(wire::kJoinedRoom);
    b.Send(json{{"type", "join_room"}, {"name", "bench"}}.dump());
    ready = ready && b.NextOf(wire::kJoinedRoom) && a.NextOf(wire::kPlayerEntered);
    if (!ready) state.SkipWithError("the room did not come together");
    if (state.range(0) == 0) {
      // The relay's own ping: one client there and back, as the bare ping-pong.
      const std::string ping = json{{"type", wire::kPing}, {"client_time", 1}}.dump();
      for (auto _ : state) {
        if (!ready) break;
        a.Send(ping);
        if (!a.NextOf(wire::kPong)) {
          state.SkipWithError("no pong");
          break;
        }
      }
      return server.Stop();
    }
    const std::string call = json{{"type", "rpc"}, {"method", "Ping"}, {"args", {1}}, {"buffered", false}}.dump();
    const std::string answer = json{{"type", "rpc"}, {"method", "Pong"}, {"args", {1}}, {"buffered", false}}.dump();
    for (auto _ : state) {
      if (!ready) break;
      a.Send(call);
      if (!b.NextOf(wire::kRpc)) {
        state.SkipWithError("the call did not arrive");
        break;
      }
      b.Send(answer);
      if (!a.NextOf(wire::kRpc)) {
        state.SkipWithError("the answer did not arrive");
        break;
      }
    }
  }
  server.Stop();
}

BENCHMARK(BM_BareEnetPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Arg 0: the relay's ping from one client; 1: a remote call from A to B and B's answer back.
// Arg 1: 1 when the phones and the relay seal every packet.
BENCHMARK(BM_RelayRemoteCallRoundTrip)
    ->ArgNames({"call", "sealed"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
