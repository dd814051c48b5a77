// Messages per second through the in-process relay: the core alone (a remote call in,
// one delivery out), and the whole client path (a call from one phone's client to the
// other phone's listener, through its World's inbox).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/engine/world.h"
#include "platform/realtime/relay_realtime_client.h"
#include "protocol/relay/wire.h"
#include "services/relay/relay_core.h"
#include "wiring/in_process_relay_transport.h"

namespace {

namespace relay = dustup::services::relay;
namespace platform = dustup::platform;
namespace wiring = dustup::wiring;
using nlohmann::json;

// The attribute message of a duel: the largest call the game sends.
json Attributes() {
  // Strings and numbers are mixed in one flat list, so nlohmann::json builds an array of it, the
  // form both benchmarks pass on as the call's arguments.
  return {"PF1", "Rider", "char_male", "gun_colt", 3, 1, 0.45f, 500, 7,
          "hat_1", "head_1", "shirt_1", "pants_1", "boots_1", 250, 30, "Male"};
}

// The auth callback returns true for every name and token, so the made-up "t" in the hello is
// enough, and the empty log keeps printing out of the timing.
std::unique_ptr<relay::RelayCore> AcceptingRelay(std::shared_ptr<relay::ManualTimeSource> clock) {
  relay::RelayOptions options;
  options.log = [](const std::string&) {};
  return std::make_unique<relay::RelayCore>(
      options, [](const std::string&, const std::string&) { return true; }, clock);
}

std::string Hello(const std::string& user) {
  return relay::Dump({{"type", "connect"}, {"game_version", "1.0"},
                      {"auth", {{"type", 0}, {"username", user}, {"token", "t"}}}});
}

// Nothing is pumped between the last Receive and the check, so the count holds only if the core
// calls b's link before Receive returns.
void BM_RelayCoreRemoteCall(benchmark::State& state) {
  auto core = AcceptingRelay(std::make_shared<relay::ManualTimeSource>());
  std::size_t delivered = 0;
  relay::ConnectionId a = core->Open({[](const std::string&) {}, {}});
  relay::ConnectionId b = core->Open({[&](const std::string&) { ++delivered; }, {}});
  // Both players have to be admitted before either asks for a room, and the room has to exist
  // before b joins it by name.
  core->Receive(a, Hello("A"));
  core->Receive(b, Hello("B"));
  core->Receive(a, R"({"type":"create_room","name":"bench","max_players":2})");
  core->Receive(b, R"({"type":"join_room","name":"bench"})");
  // Serialised once, ahead of the loop, so the timing covers the core's parsing and forwarding but
  // not the building of the message.
  std::string call = relay::Dump({{"type", "rpc"}, {"method", "RecieveAtts"}, {"args", Attributes()}});
  // b's link counts every packet, replies to its connect and join included; without this reset
  // they would be added to the deliveries and the equality below would fail.
  delivered = 0;
  for (auto _ : state) core->Receive(a, call);
  if (delivered != static_cast<std::size_t>(state.iterations())) state.SkipWithError("lost calls");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RelayCoreRemoteCall);

// The listener on the receiving phone counts the calls it is handed.
struct Counter : platform::RealtimeListener {
  std::size_t calls = 0;
  void OnRemoteCall(const platform::RemoteCall&, const platform::MessageInfo&) override { ++calls; }
};

void BM_InProcessClientToClient(benchmark::State& state) {
  auto clock = std::make_shared<relay::ManualTimeSource>();
  auto core = AcceptingRelay(clock);
  dustup::engine::World world_a, world_b;
  auto a = wiring::MakeInProcessRealtimeClient(*core, world_a);
  auto b = wiring::MakeInProcessRealtimeClient(*core, world_b);
  Counter counter;
  b->AddListener(&counter);
  a->SetAuthValues({0, {{"username", "A"}, {"token", "t"}}, {}});
  b->SetAuthValues({0, {{"username", "B"}, {"token", "t"}}, {}});
  a->ConnectUsingSettings("1.0");
  b->ConnectUsingSettings("1.0");
  world_a.Tick(0.016f);
  world_b.Tick(0.016f);
  a->CreateRoom("bench", platform::RoomOptions{});
  world_a.Tick(0.016f);
  b->JoinRoom("bench");
  world_b.Tick(0.016f);
  world_a.Tick(0.016f);
  const json args = Attributes();
  const int per_frame = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < per_frame; ++i) a->RPC(0, "RecieveAtts", args, platform::RpcTarget::Others);
    world_b.Tick(0.016f);
  }
  if (counter.calls != static_cast<std::size_t>(state.iterations() * per_frame)) {
    state.SkipWithError("lost calls");
  }
  state.SetItemsProcessed(state.iterations() * per_frame);
  b->RemoveListener(&counter);
}
BENCHMARK(BM_InProcessClientToClient)->Arg(1)->Arg(16);

}  // namespace
