// What a hostile client can do to a real dustup-server on loopback, case by case: the
// server's resident memory before, at its peak during and after the attack, how another
// room of two honest players fared meanwhile (their pings through the relay, and whether
// they were still connected at the end), and what the attack achieved. Each case starts
// a server of its own on a fresh store, so one case's memory never counts in another's.
// Every case runs once and is bounded to seconds; the figures are the counters.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/honest_room.h"
#include "bench/hostile_links.h"
#include "bench/hostile_server.h"

namespace {

using namespace dustup::bench;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr double kMebibyte = 1024.0 * 1024.0;
// The honest room's two players take the first two player addresses; crowds start here.
constexpr int kCrowdAddress = 10;

// A player data key: a letter and a number.
std::string DataKey(char letter, int number) {
  std::string key(1, letter);
  key += std::to_string(number);
  return key;
}

void Pause(milliseconds duration) { std::this_thread::sleep_for(duration); }

// Each sender sends `bytes_each` of messages at an even pace over `duration`, so what
// was offered before the relay dropped a sender is about what the relay received.
struct Flood {
  std::vector<Link*> senders;
  double bytes_each = 0;
  milliseconds duration{0};
  std::function<std::string(int)> message;
  std::function<void()> each_turn;  // anything else the attacker does meanwhile
};

// Returns the bytes offered by all senders together.
double PacedFlood(const Flood& flood) {
  const auto start = Clock::now();
  const auto give_up = start + flood.duration + seconds(2);
  const auto span = static_cast<double>(flood.duration.count());
  std::vector<double> offered(flood.senders.size(), 0);
  int n = 0;
  for (bool going = true; going && Clock::now() < give_up;) {
    going = false;
    const double due = flood.bytes_each * std::min(1.0, MillisecondsSince(start) / span);
    for (std::size_t i = 0; i < flood.senders.size(); ++i) {
      Link& link = *flood.senders[i];
      if (link.lost() || offered[i] >= flood.bytes_each) continue;
      going = true;
      if (offered[i] <= due) {
        const std::string text = flood.message(n++);
        link.Send(text);
        offered[i] += static_cast<double>(text.size());
      }
      link.Pump(0);
    }
    if (flood.each_turn) flood.each_turn();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  double total = 0;
  for (double bytes : offered) total += bytes;
  return total;
}

// One case's server, its honest players' accounts, and the memory and log figures.
class Arena {
 public:
  explicit Arena(const std::string& name) : server_(name) {
    static const bool enet_ready = enet_initialize() == 0;
    if (!enet_ready || !server_.ready()) return;
    Api api(server_.port());
    for (const char* device : {"honest-a", "honest-b"}) {
      if (auto account = api.Register(device)) honest_.push_back(*account);
    }
  }
  bool ready() const { return server_.ready() && honest_.size() == 2; }
  ServerProcess& server() { return server_; }
  std::uint16_t port() const { return server_.port(); }
  const std::vector<Account>& honest() const { return honest_; }

  // Before the attack: the memory it starts from and the log so far.
  void Begin() {
    before_mib_ = server_.ResidentMebibytes();
    log_lines_before_ = server_.LogLines();
    sampler_ = std::make_unique<MemorySampler>(server_.pid());
  }
  // The attack is over (its links still open): the peak it reached and the log it caused.
  void EndAttack() {
    peak_mib_ = sampler_->Stop();
    log_lines_ = server_.LogLines() - log_lines_before_;
  }
  // The attacker has gone; what the server keeps a second later.
  void Report(benchmark::State& state, const HonestRoom::Figures& room) {
    Pause(milliseconds(1000));
    state.counters["mem_before_MiB"] = before_mib_;
    state.counters["mem_peak_MiB"] = peak_mib_;
    state.counters["mem_after_MiB"] = server_.ResidentMebibytes();
    state.counters["mem_hwm_MiB"] = server_.PeakResidentMebibytes();
    state.counters["log_lines"] = static_cast<double>(log_lines_);
    state.counters["honest_rtt_p50_ms"] = room.round_trip_ms.p50;
    state.counters["honest_rtt_p99_ms"] = room.round_trip_ms.p99;
    state.counters["honest_1way_p99_ms"] = room.one_way_ms.p99;
    state.counters["honest_pings"] = room.pings;
    state.counters["honest_answered"] = room.answered;
    state.counters["honest_connected"] = room.connected ? 1 : 0;
  }

 private:
  ServerProcess server_;
  std::vector<Account> honest_;
  std::unique_ptr<MemorySampler> sampler_;
  double before_mib_ = 0;
  double peak_mib_ = 0;
  std::size_t log_lines_before_ = 0;
  std::size_t log_lines_ = 0;
};

#define DUSTUP_ARENA_OR_SKIP(arena)                                           \
  if (!(arena).ready()) {                                                     \
    state.SkipWithError("dustup-server did not start or take the honest logins"); \
    return;                                                                   \
  }

// ---- one UDP socket takes every relay slot without ever asking for admission ----

// 1 024 ENet connections from one socket, none sending `connect`, kept serviced so only
// the relay can end them.
class SlotHog {
 public:
  static constexpr int kConnections = 1024;

  explicit SlotHog(std::uint16_t port) {
    ENetAddress local{};
    enet_address_set_host(&local, "127.2.0.1");
    host_ = enet_host_create(&local, kConnections, 1, 0, 0);
    if (host_ == nullptr) return;
    ENetAddress server{};
    enet_address_set_host(&server, "127.0.0.1");
    server.port = port;
    for (int i = 0; i < kConnections; ++i) enet_host_connect(host_, &server, 1, 0);
    started_ = Clock::now();
    thread_ = std::thread([this] { Run(); });
  }
  ~SlotHog() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (host_ != nullptr) enet_host_destroy(host_);
  }
  SlotHog(const SlotHog&) = delete;
  SlotHog& operator=(const SlotHog&) = delete;

  int taken() const { return connected_; }
  int dropped() const { return dropped_; }
  // From the first connection request to the relay hanging up on the last; -1 while held.
  double held_ms() const { return dropped_ >= connected_ && connected_ > 0 ? last_drop_ms_.load() : -1; }
  void WaitTaken(Clock::time_point deadline) const {
    while (connected_ < kConnections && Clock::now() < deadline) Pause(milliseconds(10));
  }
  void WaitAllDropped(Clock::time_point deadline) const {
    while (dropped_ < connected_ && Clock::now() < deadline) Pause(milliseconds(10));
  }

 private:
  void Run() {
    ENetEvent event;
    while (!stop_) {
      int result = enet_host_service(host_, &event, 1);
      while (result > 0) {
        if (event.type == ENET_EVENT_TYPE_CONNECT) ++connected_;
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
          ++dropped_;
          last_drop_ms_ = MillisecondsSince(started_);
        }
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        result = enet_host_check_events(host_, &event);
      }
    }
  }

  ENetHost* host_ = nullptr;
  Clock::time_point started_;
  std::atomic<int> connected_{0};
  std::atomic<int> dropped_{0};
  std::atomic<double> last_drop_ms_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_SlotHog(benchmark::State& state) {
  Arena arena("slots");
  DUSTUP_ARENA_OR_SKIP(arena);
  for (auto _ : state) {
    arena.Begin();
    HonestRoom::Figures room;
    {
      SlotHog hog(arena.port());
      hog.WaitTaken(Clock::now() + seconds(3));
      state.counters["slots_taken"] = hog.taken();
      // The honest players arrive while the slots are held, and wait as a phone would.
      HonestRoom honest(arena.port(), arena.honest(), 0);
      state.counters["honest_join_ms"] = honest.ready() ? honest.join_ms() : -1;
      Pause(milliseconds(2000));
      room = honest.Stop();
      hog.WaitAllDropped(Clock::now() + seconds(8));
      state.counters["hog_dropped"] = hog.dropped();
      state.counters["hog_held_ms"] = hog.held_ms();
      arena.EndAttack();
    }
    arena.Report(state, room);
  }
}

// ---- slow receivers: a room that never services its links while one player floods ----

// Arg 0: one sender floods 76 MiB flat out at receivers that never service their links.
// Arg 1: four senders each keep inside their own budget (60 KiB a second for 8 s) while
// the receivers take one turn every two seconds, enough to stay connected.
void BM_SlowReceivers(benchmark::State& state) {
  constexpr int kReceivers = 12;
  const bool within_budget = state.range(0) == 1;
  const int senders = within_budget ? 4 : 1;
  const double flood_bytes = within_budget ? 8 * 60 * 1024.0 : 76 * kMebibyte;
  Arena arena(within_budget ? "slow-within-budget" : "slow");
  DUSTUP_ARENA_OR_SKIP(arena);
  Crowd crowd{RegisterMany(arena.port(), "slow-", kReceivers + senders), {}};
  for (auto _ : state) {
    arena.Begin();
    HonestRoom honest(arena.port(), arena.honest(), 0);
    const auto deadline = Clock::now() + seconds(10);
    const int admitted = crowd.Admit(arena.port(), kCrowdAddress, deadline);
    Link& owner = *crowd.links[0];
    owner.Send(json{{"type", wire::kCreateRoom}, {"name", "slow"}, {"max_players", 16}, {"visible", false}}.dump());
    bool ready = admitted == kReceivers + senders && owner.WaitFor(wire::kJoinedRoom, deadline).has_value();
    int joined = 0;
    for (std::size_t i = 1; ready && i < crowd.links.size(); ++i) {
      crowd.links[i]->Send(json{{"type", wire::kJoinRoom}, {"name", "slow"}}.dump());
      joined += crowd.links[i]->WaitFor(wire::kJoinedRoom, deadline) ? 1 : 0;
    }
    state.counters["slow_receivers"] = std::max(0, joined + 1 - senders);
    std::vector<Link*> flooders;
    for (int i = 0; i < senders; ++i) flooders.push_back(crowd.links[static_cast<std::size_t>(i)].get());
    auto receivers_turn = [&, next = Clock::now() + seconds(2)]() mutable {
      if (!within_budget || Clock::now() < next) return;
      next += seconds(2);
      for (std::size_t i = static_cast<std::size_t>(senders); i < crowd.links.size(); ++i) crowd.links[i]->Pump(0);
    };
    const std::string message =
        json{{"type", wire::kEvent}, {"code", 3}, {"content", std::string(15000, 'x')}}.dump();
    const auto flood_start = Clock::now();
    const double offered =
        PacedFlood({flooders, flood_bytes, milliseconds(8000), [&](int) { return message; }, receivers_turn});
    state.counters["flood_MiB_offered"] = offered / kMebibyte;
    state.counters["flood_ms"] = MillisecondsSince(flood_start);
    int dropped = 0;
    for (Link* link : flooders) dropped += link->lost() || link->last_error_code() != 0 ? 1 : 0;
    state.counters["senders_dropped"] = dropped;
    HonestRoom::Figures room = honest.Stop();
    arena.EndAttack();
    // Woken up, what the receivers are still given within a second: what the relay kept.
    auto received = [&] {
      std::uint64_t bytes = 0;
      for (std::size_t i = static_cast<std::size_t>(senders); i < crowd.links.size(); ++i) bytes += crowd.links[i]->bytes_received();
      return bytes;
    };
    const std::uint64_t before = received();
    const auto wake_end = Clock::now() + seconds(1);
    while (Clock::now() < wake_end) crowd.PumpAll();
    state.counters["slow_rx_MiB_after_wake"] = static_cast<double>(received() - before) / kMebibyte;
    int still = 0;
    for (std::size_t i = static_cast<std::size_t>(senders); i < crowd.links.size(); ++i) still += crowd.links[i]->connected() ? 1 : 0;
    state.counters["slow_still_connected"] = still;
    crowd.links.clear();
    arena.Report(state, room);
  }
}

// ---- lobby-visible room changes from one client, heard by a full lobby ----

void BM_LobbyChangeFlood(benchmark::State& state) {
  constexpr int kBrowsers = 50;
  constexpr double kFloodBytes = 5 * kMebibyte;
  Arena arena("lobby");
  DUSTUP_ARENA_OR_SKIP(arena);
  std::vector<Account> accounts = RegisterMany(arena.port(), "lobby-", kBrowsers + 1);
  if (accounts.size() != kBrowsers + 1) return state.SkipWithError("logins failed");
  Crowd attacker{{accounts.back()}, {}};
  accounts.pop_back();
  Crowd browsers{accounts, {}};
  for (auto _ : state) {
    arena.Begin();
    HonestRoom honest(arena.port(), arena.honest(), 0);
    const auto deadline = Clock::now() + seconds(10);
    state.counters["browsers"] = browsers.Admit(arena.port(), kCrowdAddress, deadline) == kBrowsers
                                     ? browsers.Request([](std::size_t) { return json{{"type", wire::kJoinLobby}}.dump(); },
                                                        wire::kJoinedLobby, deadline)
                                     : 0;
    attacker.Admit(arena.port(), kCrowdAddress + kBrowsers, deadline);
    Link& flooder = *attacker.links[0];
    flooder.Send(json{{"type", wire::kCreateRoom}, {"name", "flood"}, {"max_players", 2}, {"visible", true},
                      {"open", true}, {"properties", {{"k", "v"}}}, {"lobby_keys", {"k"}}}
                     .dump());
    flooder.WaitFor(wire::kJoinedRoom, deadline);
    std::uint64_t heard_before = 0;
    for (const auto& link : browsers.links) heard_before += link->bytes_received();
    double offered = 0;
    {
      KeepAlive listening([&browsers] { browsers.PumpAll(); });
      const auto flood_start = Clock::now();
      offered = PacedFlood({{&flooder}, kFloodBytes, milliseconds(4000), [](int n) {
        return json{{"type", wire::kSetRoom}, {"properties", {{"k", std::to_string(n) + std::string(500, 'v')}}}}.dump();
      }, {}});
      state.counters["flood_ms"] = MillisecondsSince(flood_start);
      Pause(milliseconds(1000));  // what is under way still reaches the lobby
    }
    std::uint64_t heard = 0;
    for (const auto& link : browsers.links) heard += link->bytes_received();
    heard -= heard_before;
    state.counters["flood_MiB_offered"] = offered / kMebibyte;
    state.counters["lobby_MiB_sent"] = static_cast<double>(heard) / kMebibyte;
    state.counters["amplification"] = offered > 0 ? static_cast<double>(heard) / offered : 0;
    state.counters["flooder_dropped"] = flooder.lost() || flooder.last_error_code() != 0 ? 1 : 0;
    HonestRoom::Figures room = honest.Stop();
    arena.EndAttack();
    state.counters["browsers_still_connected"] = browsers.StillConnected();
    attacker.links.clear();
    browsers.links.clear();
    arena.Report(state, room);
  }
}

// ---- 750 ordinary rooms, and a player joining the lobby ----

void BM_ManyRoomsLobbyJoin(benchmark::State& state) {
  constexpr int kRooms = 750;
  Arena arena("rooms");
  DUSTUP_ARENA_OR_SKIP(arena);
  std::vector<Account> accounts = RegisterMany(arena.port(), "owner-", kRooms + 1);
  if (accounts.size() != kRooms + 1) return state.SkipWithError("logins failed");
  Crowd browser{{accounts.back()}, {}};
  accounts.pop_back();
  Crowd owners{accounts, {}};
  for (auto _ : state) {
    arena.Begin();
    HonestRoom honest(arena.port(), arena.honest(), 0);
    const auto deadline = Clock::now() + seconds(20);
    owners.Admit(arena.port(), kCrowdAddress, deadline);
    // Rooms as the game opens them: its seven lobby-visible settings.
    const int created = owners.Request(
        [](std::size_t i) {
          const json properties = {{"cr", "cr"}, {"f", "100"}, {"r", "180"}, {"th", "100"},
                                   {"td", "20"}, {"ro", "3"},  {"s", "Room " + std::to_string(i)}};
          return json{{"type", wire::kCreateRoom}, {"name", "room-" + std::to_string(i)}, {"max_players", 2},
                      {"visible", true}, {"open", true}, {"properties", properties},
                      {"lobby_keys", {"cr", "f", "r", "th", "td", "ro", "s"}}}
              .dump();
        },
        wire::kJoinedRoom, deadline);
    state.counters["rooms_created"] = created;
    KeepAlive owners_alive([&owners] { owners.PumpAll(); });
    browser.Admit(arena.port(), kCrowdAddress + kRooms, deadline);
    Link& joiner = *browser.links[0];
    const auto join_start = Clock::now();
    joiner.Send(json{{"type", wire::kJoinLobby}}.dump());
    int listed = 0;
    int packets = 0;
    double largest = 0;
    bool whole = false;
    while (!whole && joiner.connected() && Clock::now() < join_start + seconds(5)) {
      joiner.Pump(5, [&](const std::string& text) {
        json message = json::parse(text, nullptr, false);
        const std::string type = message.is_object() ? message.value("type", "") : "";
        if (type != wire::kLobbyRooms && type != wire::kJoinedLobby) return;
        ++packets;
        largest = std::max(largest, static_cast<double>(text.size()));
        if (message["rooms"].is_array()) listed += static_cast<int>(message["rooms"].size());
        whole = type == wire::kJoinedLobby;
      });
    }
    state.counters["list_ms"] = whole ? MillisecondsSince(join_start) : -1;
    state.counters["rooms_listed"] = listed;
    state.counters["list_packets"] = packets;
    state.counters["list_largest_KiB"] = largest / 1024.0;
    HonestRoom::Figures room = honest.Stop();
    arena.EndAttack();
    owners_alive.Stop();
    owners.links.clear();
    browser.links.clear();
    arena.Report(state, room);
  }
}

// ---- junk before admission: 100 000 one-byte packets in 0.4 s ----

void BM_JunkBeforeAdmission(benchmark::State& state) {
  constexpr int kPackets = 100000;
  constexpr int kBatches = 400;  // one a millisecond: 0.4 s
  Arena arena("junk");
  DUSTUP_ARENA_OR_SKIP(arena);
  for (auto _ : state) {
    arena.Begin();
    HonestRoom honest(arena.port(), arena.honest(), 0);
    Link junk("127.3.0.1", arena.port());
    junk.WaitConnected(Clock::now() + seconds(3));
    const auto start = Clock::now();
    int sent = 0;
    for (int batch = 0; batch < kBatches && junk.connected(); ++batch) {
      for (int i = 0; i < kPackets / kBatches; ++i, ++sent) junk.Send("x");
      junk.Pump(0);
      std::this_thread::sleep_until(start + milliseconds(batch + 1));
    }
    state.counters["junk_send_ms"] = MillisecondsSince(start);
    // The replies still on their way.
    const auto settle = Clock::now() + seconds(3);
    while (junk.connected() && Clock::now() < settle) junk.Pump(5);
    state.counters["junk_sent"] = sent;
    state.counters["error_replies"] = junk.errors();
    state.counters["junk_dropped"] = junk.lost() ? 1 : 0;
    HonestRoom::Figures room = honest.Stop();
    arena.EndAttack();
    arena.Report(state, room);
  }
}

// ---- the push flood: befriend the victim uninvited, then push at it ----

void BM_PushFlood(benchmark::State& state) {
  constexpr int kPushes = 1000;
  const std::string victim_device = "victim-device-token-0001";
  Arena arena("push");
  DUSTUP_ARENA_OR_SKIP(arena);
  Api victim_api(arena.port());
  Api attacker_api(arena.port());
  auto victim = victim_api.Register("victim");
  auto attacker = attacker_api.Register("pusher");
  if (!victim || !attacker) return state.SkipWithError("logins failed");
  victim_api.Post(http::kRegisterPush, {{"DeviceToken", victim_device}}, victim->ticket);
  for (auto _ : state) {
    arena.Begin();
    HonestRoom honest(arena.port(), arena.honest(), 0);
    attacker_api.Post(http::kAddFriend, {{"FriendPlayFabId", victim->id}}, attacker->ticket);
    attacker_api.Post(http::kExecuteServerFunction,
                      {{"FunctionName", "AddFriend"}, {"FunctionParameter", {{"targetid", victim->id}}}},
                      attacker->ticket);
    auto friends = victim_api.Post(http::kGetFriendsList, json::object(), victim->ticket);
    bool listed = false;
    if (friends.body.is_object() && friends.body["Friends"].is_array()) {
      for (const auto& entry : friends.body["Friends"]) listed = listed || entry.value("FriendPlayFabId", "") == attacker->id;
    }
    state.counters["on_victims_list"] = listed ? 1 : 0;
    const json push = {{"FunctionName", "SendPush"},
                       {"FunctionParameter", {{"targetId", victim->id}, {"subject", "hello"}, {"body", std::string(2048, 'p')}}}};
    int accepted = 0;
    for (int i = 0; i < kPushes; ++i) accepted += attacker_api.Post(http::kExecuteServerFunction, push, attacker->ticket).status == 200 ? 1 : 0;
    state.counters["pushes_accepted"] = accepted;
    auto taken = victim_api.Post(http::kTakePushMessages, {{"DeviceToken", victim_device}}, victim->ticket);
    double stored = 0;
    double stored_bytes = 0;
    if (taken.body.is_object() && taken.body["Messages"].is_array()) {
      for (const auto& message : taken.body["Messages"]) {
        stored += 1;
        stored_bytes += static_cast<double>(message.value("Body", "").size());
      }
    }
    state.counters["pushes_stored"] = stored;
    state.counters["pushes_stored_KiB"] = stored_bytes / 1024.0;
    // Registering the victim's device token as one's own.
    const int hijack = attacker_api.Post(http::kRegisterPush, {{"DeviceToken", victim_device}}, attacker->ticket).status;
    state.counters["token_taken_over"] = hijack == 200 ? 1 : 0;
    HonestRoom::Figures room = honest.Stop();
    arena.EndAttack();
    arena.Report(state, room);
  }
}

// ---- player data: 10 writes of 50 keys × 300 kB, and writes that each fit a request ----

void BM_PlayerDataHoard(benchmark::State& state) {
  constexpr int kWrites = 10;
  constexpr int kKeys = 50;
  constexpr std::size_t kValueBytes = 300000;
  constexpr int kSmallWrites = 40;
  constexpr std::size_t kSmallValueBytes = 60000;  // one key a request, under the body cap
  Arena arena("data");
  DUSTUP_ARENA_OR_SKIP(arena);
  Api api(arena.port());
  auto hoarder = api.Register("hoarder");
  if (!hoarder) return state.SkipWithError("login failed");
  for (auto _ : state) {
    arena.Begin();
    HonestRoom honest(arena.port(), arena.honest(), 0);
    int accepted = 0;
    for (int w = 0; w < kWrites; ++w) {
      json data = json::object();
      for (int k = 0; k < kKeys; ++k) data[DataKey('w', w * kKeys + k)] = std::string(kValueBytes, 'd');
      accepted += api.Post(http::kUpdateUserData, {{"Data", data}}, hoarder->ticket).status == 200 ? 1 : 0;
    }
    state.counters["big_writes_accepted"] = accepted;
    int small_accepted = 0;
    for (int w = 0; w < kSmallWrites; ++w) {
      const json data = {{DataKey('s', w), std::string(kSmallValueBytes, 's')}};
      small_accepted += api.Post(http::kUpdateUserData, {{"Data", data}}, hoarder->ticket).status == 200 ? 1 : 0;
    }
    state.counters["small_writes_accepted"] = small_accepted;
    auto stored = api.Post(http::kGetUserData, json::object(), hoarder->ticket);
    double keys = 0;
    double bytes = 0;
    if (stored.body.is_object() && stored.body["Data"].is_object()) {
      for (const auto& [key, record] : stored.body["Data"].items()) {
        keys += 1;
        bytes += static_cast<double>(key.size() + record.value("Value", "").size());
      }
    }
    state.counters["keys_stored"] = keys;
    state.counters["MiB_stored"] = bytes / kMebibyte;
    HonestRoom::Figures room = honest.Stop();
    arena.EndAttack();
    arena.Report(state, room);
  }
}

void Once(benchmark::internal::Benchmark* b) { b->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond); }

BENCHMARK(BM_SlotHog)->Apply(Once);
BENCHMARK(BM_SlowReceivers)->ArgName("within_budget")->Arg(0)->Arg(1)->Apply(Once);
BENCHMARK(BM_LobbyChangeFlood)->Apply(Once);
BENCHMARK(BM_ManyRoomsLobbyJoin)->Apply(Once);
BENCHMARK(BM_JunkBeforeAdmission)->Apply(Once);
BENCHMARK(BM_PushFlood)->Apply(Once);
BENCHMARK(BM_PlayerDataHoard)->Apply(Once);

}  // namespace
