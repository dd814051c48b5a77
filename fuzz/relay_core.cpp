// Several clients at once against an in-process relay: the input is a script of packets,
// each for one of a few connections, with connections opening and closing between them
// and the relay's clock moving. Whatever the clients say, the relay must not crash, must
// answer with JSON, and must keep its counts in step with who is connected.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.h"
#include "services/relay/relay_core.h"

namespace {

using dustup::fuzz::Require;
namespace relay = dustup::services::relay;

constexpr std::size_t kClients = 4;

// Packets a real client sends, so the fuzzer gets past admission and into rooms quickly
// and spends its time on what follows.
constexpr std::array<const char*, 10> kKnownPackets = {
    R"({"type":"connect","game_version":"1.0","auth":{"type":0,"username":"P1","token":"ok"}})",
    R"({"type":"connect","game_version":"1.0","auth":{"type":0,"username":"P2","token":"ok"}})",
    R"({"type":"join_lobby"})",
    R"({"type":"create_room","name":"duel","max_players":2,"open":true,"visible":true,"properties":{"m":"pro"},"lobby_keys":["m"]})",
    R"({"type":"join_room","name":"duel"})",
    R"({"type":"join_random","filter":{"m":"pro"},"max_players":2})",
    R"({"type":"rpc","view":1001,"method":"RecieveAtts","args":[1,"x"],"buffered":true,"sent":0})",
    R"({"type":"instantiate","id":1001,"resource":"Player","position":[0,0,0],"rotation":[0,0,0,1],"group":0,"data":[],"sent":0})",
    R"({"type":"set_room","properties":{"m":"rookie"},"open":false})",
    R"({"type":"leave_room"})",
};

struct Client {
  std::optional<relay::ConnectionId> id;
  bool closedByRelay = false;
};

relay::RelayOptions Options() {
  relay::RelayOptions options;
  options.limits.max_rooms = 8;
  options.limits.max_cached_messages = 16;
  options.limits.max_cache_bytes = 4096;
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  auto time = std::make_shared<relay::ManualTimeSource>();
  relay::RelayCore core(Options(), [](const std::string&, const std::string& token) { return token == "ok"; }, time);
  std::array<Client, kClients> clients;

  while (input.remaining_bytes() > 0) {
    Client& client = clients[input.ConsumeIntegralInRange<std::size_t>(0, kClients - 1)];
    const int action = input.ConsumeIntegralInRange<int>(0, 9);
    if (!client.id || client.closedByRelay) {
      if (client.id) core.Close(*client.id);
      client = Client{};
      relay::PeerLink link;
      link.send = [](const std::string& text) {
        Require(nlohmann::json::accept(text), "the relay sends JSON");
      };
      link.close = [&client] { client.closedByRelay = true; };
      client.id = core.Open(std::move(link));
      continue;
    }
    if (action == 0) {
      core.Close(*client.id);
      client = Client{};
    } else if (action == 1) {
      time->Advance(std::chrono::milliseconds(input.ConsumeIntegralInRange<int>(0, 60000)));
    } else if (action <= 4) {
      core.Receive(*client.id, kKnownPackets[input.ConsumeIntegralInRange<std::size_t>(0, kKnownPackets.size() - 1)]);
    } else {
      core.Receive(*client.id, input.ConsumeRandomLengthString(4096));
    }
  }
  std::size_t open = 0;
  for (const Client& client : clients) open += client.id ? 1 : 0;
  Require(core.PlayersOnline() <= open, "no more players online than connections");
  for (Client& client : clients) {
    if (client.id) core.Close(*client.id);
  }
  Require(core.PlayersOnline() == 0, "nobody is online once every client left");
  Require(core.RoomCount() == 0, "the last player out removes the room");
  return 0;
}
