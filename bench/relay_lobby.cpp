// What the lobby costs the relay's link: bytes sent to the lobby per room change, the
// packets a lobby join takes, and how much one flooding client can make the relay send
// for every byte it sends itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/relay/wire.h"
#include "services/relay/relay_core.h"

namespace {

namespace relay = dustup::services::relay;
using nlohmann::json;

std::unique_ptr<relay::RelayCore> AcceptingRelay(std::shared_ptr<relay::ManualTimeSource> clock) {
  relay::RelayOptions options;
  options.log = [](const std::string&) {};
  return std::make_unique<relay::RelayCore>(
      options, [](const std::string&, const std::string&) { return true; }, std::move(clock));
}

std::string Hello(const std::string& user) {
  return relay::Dump({{"type", "connect"}, {"game_version", "1.0"},
                      {"auth", {{"type", 0}, {"username", user}, {"token", "t"}}}});
}

// A custom room as the game creates it: seven properties, fourteen lobby strings.
std::string CustomRoom(const std::string& name) {
  json properties = {{"cr", "cr"}, {"f", "100"}, {"r", "180"}, {"th", "250"},
                     {"td", "30"}, {"ro", "4"},  {"s", "true"}};
  json keys = {"cr", "cr", "f", "100", "r", "180", "th", "250", "td", "30", "ro", "4", "s", "true"};
  return relay::Dump({{"type", "create_room"}, {"name", name}, {"max_players", 2},
                      {"properties", properties}, {"lobby_keys", keys}});
}

// Counts what the relay writes to the links it was handed.
struct Meter {
  std::uint64_t bytes = 0;
  std::uint64_t packets = 0;
  std::size_t largest = 0;
  relay::PeerLink Link() {
    return {[this](const std::string& text) {
              bytes += text.size();
              ++packets;
              if (text.size() > largest) largest = text.size();
            },
            {}};
  }
};

// One room's master opens and closes its room, over and over, while `members` players
// browse the lobby: the bytes every browsing player is sent per change.
void BM_LobbyBytesPerRoomChange(benchmark::State& state) {
  const auto members = static_cast<int>(state.range(0));
  auto clock = std::make_shared<relay::ManualTimeSource>();
  auto core = AcceptingRelay(clock);
  Meter room_side, lobby;
  relay::ConnectionId master = core->Open(room_side.Link());
  core->Receive(master, Hello("MASTER"));
  core->Receive(master, CustomRoom("saloon"));
  for (int i = 0; i < members; ++i) {
    relay::ConnectionId id = core->Open(lobby.Link());
    core->Receive(id, Hello("BROWSER" + std::to_string(i)));
    core->Receive(id, R"({"type":"join_lobby"})");
  }
  const std::string close = R"({"type":"set_room","open":false})";
  const std::string open = R"({"type":"set_room","open":true})";
  lobby = Meter();
  bool closed = false;
  for (auto _ : state) {
    core->Receive(master, closed ? open : close);
    closed = !closed;
    clock->Advance(std::chrono::seconds(1));  // a room changes a few times a match
  }
  const double changes = static_cast<double>(state.iterations());
  state.counters["bytes_per_member_per_change"] =
      static_cast<double>(lobby.bytes) / changes / static_cast<double>(members);
  state.counters["bytes_per_change"] = static_cast<double>(lobby.bytes) / changes;
}
BENCHMARK(BM_LobbyBytesPerRoomChange)->Arg(100);

// A player joins a lobby of `rooms` custom rooms: how many packets and how large.
void BM_JoinLobbyOfManyRooms(benchmark::State& state) {
  const auto rooms = static_cast<int>(state.range(0));
  auto clock = std::make_shared<relay::ManualTimeSource>();
  auto core = AcceptingRelay(clock);
  Meter owners, browser;
  for (int i = 0; i < rooms; ++i) {
    relay::ConnectionId id = core->Open(owners.Link());
    core->Receive(id, Hello("OWNER" + std::to_string(i)));
    core->Receive(id, CustomRoom("room " + std::to_string(i)));
  }
  relay::ConnectionId id = core->Open(browser.Link());
  core->Receive(id, Hello("BROWSER"));
  const std::string join = R"({"type":"join_lobby"})";
  for (auto _ : state) {
    browser = Meter();
    core->Receive(id, join);
    clock->Advance(std::chrono::seconds(2));  // a player joins the lobby once a match
  }
  state.counters["packets"] = static_cast<double>(browser.packets);
  state.counters["largest_packet_bytes"] = static_cast<double>(browser.largest);
  state.counters["list_bytes"] = static_cast<double>(browser.bytes);
}
BENCHMARK(BM_JoinLobbyOfManyRooms)->Arg(750);

// One client changes a lobby-visible value of its room as fast as its own budget lets
// it, 50 players browsing the lobby, until it has sent 5 MiB or the relay dropped it.
void BM_AmplificationOfOneFloodingClient(benchmark::State& state) {
  constexpr int kMembers = 50;
  constexpr std::uint64_t kFlood = 5u * 1024 * 1024;
  double ratio = 0;
  double emitted = 0;
  double dropped_after = 0;
  for (auto _ : state) {
    auto clock = std::make_shared<relay::ManualTimeSource>();
    auto core = AcceptingRelay(clock);
    Meter all;
    bool hung_up = false;
    relay::ConnectionId attacker =
        core->Open({[&all](const std::string& text) { all.bytes += text.size(); }, [&] { hung_up = true; }});
    core->Receive(attacker, Hello("ATTACKER"));
    core->Receive(attacker, relay::Dump({{"type", "create_room"}, {"name", "flood"}, {"max_players", 2},
                                         {"properties", {{"k", "v"}}}, {"lobby_keys", {"k"}}}));
    for (int i = 0; i < kMembers; ++i) {
      relay::ConnectionId id = core->Open(all.Link());
      core->Receive(id, Hello("BROWSER" + std::to_string(i)));
      core->Receive(id, R"({"type":"join_lobby"})");
    }
    all = Meter();
    std::uint64_t sent = 0;
    std::uint64_t dropped_at = 0;
    // What a dropped client goes on sending reaches nobody: the relay ignores it.
    for (int n = 0; sent < kFlood; ++n) {
      std::string value(500, static_cast<char>('a' + n % 26));
      std::string change = relay::Dump({{"type", "set_room"}, {"properties", {{"k", value}}}});
      core->Receive(attacker, change);
      sent += change.size();
      if (!hung_up) dropped_at = sent;
      clock->Advance(std::chrono::milliseconds(25));  // inside 50 messages a second
    }
    ratio = static_cast<double>(all.bytes) / static_cast<double>(sent);
    emitted = static_cast<double>(all.bytes);
    dropped_after = hung_up ? static_cast<double>(dropped_at) : 0;
  }
  state.counters["relay_sent_bytes"] = emitted;
  state.counters["relay_sent_per_byte_flooded"] = ratio;
  state.counters["dropped_after_bytes"] = dropped_after;
}
BENCHMARK(BM_AmplificationOfOneFloodingClient)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
