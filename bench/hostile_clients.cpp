// What a hostile client can do to a real dustup-server on loopback, case by case: the
// server's resident memory before, at its peak during and after the attack, how another
// room of two honest players fared meanwhile (their pings through the relay, and whether
// they were still connected at the end), and what the attack achieved. Each case starts
// a server of its own on a fresh store, so one case's memory never counts in another's.
// Every case runs once and is bounded to seconds; the figures are the counters.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "bench/honest_room.h"
#include "bench/hostile_links.h"
#include "bench/hostile_server.h"
#include "protocol/chat/chat_wire.h"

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

// ---- the HTTP front end: retried requests, prize claims, one address's connections, refusals ----

// Logins of an existing account from another address, one after another while `busy`
// holds: their times, and how many got no 200.
struct LoginTimes {
  std::vector<double> ms;
  int failed = 0;
};

LoginTimes HonestLogins(std::uint16_t port, const std::function<bool()>& busy, int most) {
  LoginTimes times;
  Api api(port);
  for (int i = 0; i < most && busy(); ++i) {
    const auto start = Clock::now();
    const auto login = api.Post(http::kLoginWithDeviceId, {{"DeviceId", "honest-a"}, {"CreateAccount", true}});
    times.ms.push_back(MillisecondsSince(start));
    if (login.status != 200) ++times.failed;
    Pause(milliseconds(10));
  }
  return times;
}

void ReportLogins(benchmark::State& state, const LoginTimes& times) {
  const Percentiles login = PercentilesOf(times.ms);
  state.counters["login_p50_ms"] = login.p50;
  state.counters["login_p99_ms"] = login.p99;
  state.counters["logins"] = static_cast<double>(times.ms.size());
  state.counters["logins_failed"] = times.failed;
}

// Two entry fees and two purchases, each pair sent with one Request-Id as a phone retries
// after a lost answer.
void BM_RetriedRequests(benchmark::State& state) {
  Arena arena("retry");
  DUSTUP_ARENA_OR_SKIP(arena);
  Api api(arena.port());
  auto buyer = api.Register("retrier");
  if (!buyer) return state.SkipWithError("login failed");
  const auto silver = [&] {
    auto inventory = api.Post(http::kGetUserInventory, json::object(), buyer->ticket);
    return inventory.body.is_object() ? inventory.body["VirtualCurrency"].value("CH", -1) : -1;
  };
  const auto guns = [&] {
    auto inventory = api.Post(http::kGetUserInventory, json::object(), buyer->ticket);
    int count = 0;
    if (inventory.body.is_object() && inventory.body["Inventory"].is_array()) {
      for (const auto& item : inventory.body["Inventory"]) count += item.value("ItemId", "") == "gun_rsilver" ? 1 : 0;
    }
    return count;
  };
  for (auto _ : state) {
    arena.Begin();
    HonestRoom honest(arena.port(), arena.honest(), 0);
    const int silver_before = silver();
    const int guns_before = guns();
    const json fee = {{"VirtualCurrency", "CH"}, {"Amount", 50}, {"Reason", "EntryFee"}, {"Reference", "Newbie"}};
    const json purchase = {{"CatalogVersion", "guns"}, {"ItemId", "gun_rsilver"}, {"Price", 0}, {"VirtualCurrency", "CH"}};
    int same_answers = 0;
    for (const auto& [route, body, id] : {std::tuple{http::kSubtractUserVirtualCurrency, fee, "fee-1"},
                                          std::tuple{http::kPurchaseItem, purchase, "purchase-1"}}) {
      const auto first = api.PostWithId(route, body.dump(), buyer->ticket, id);
      Api retry(arena.port());  // the retry on a new connection
      const auto again = retry.PostWithId(route, body.dump(), buyer->ticket, id);
      same_answers += first.status == again.status && first.body == again.body ? 1 : 0;
    }
    state.counters["silver_taken"] = silver_before - silver();
    state.counters["items_gained"] = guns() - guns_before;
    state.counters["same_answers"] = same_answers;
    HonestRoom::Figures room = honest.Stop();
    arena.EndAttack();
    arena.Report(state, room);
  }
}

// 64 connections, each claiming a match prize for a room where no match was played, 16
// times a second in all, for 6 s; honest logins from another address meanwhile.
void BM_PrizeClaimsForNoMatch(benchmark::State& state) {
  constexpr int kClaimers = 64;
  constexpr auto kAttack = seconds(6);
  Arena arena("claims");
  DUSTUP_ARENA_OR_SKIP(arena);
  const std::vector<Account> claimers = RegisterMany(arena.port(), "claimer-", 4);
  if (claimers.size() != 4) return state.SkipWithError("logins failed");
  for (auto _ : state) {
    arena.Begin();
    std::atomic<bool> attacking{true};
    std::atomic<int> sent{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClaimers; ++c) {
      threads.emplace_back([&, c] {
        Api api(arena.port());
        const Account& who = claimers[static_cast<std::size_t>(c) % claimers.size()];
        const json claim = {{"VirtualCurrency", "CH"}, {"Amount", 100}, {"Reason", "MatchPrize"},
                            {"Reference", "Newbie"}, {"Room", "never-played-" + std::to_string(c)}};
        // 16 a second over all 64: one each every 4 s, started at spread-out moments.
        Pause(milliseconds(c * 4000 / kClaimers));
        while (attacking) {
          const auto next = Clock::now() + milliseconds(4000);
          ++sent;
          if (api.Post(http::kAddUserVirtualCurrency, claim, who.ticket).status != 0) ++answered;
          while (attacking && Clock::now() < next) Pause(milliseconds(20));
        }
      });
    }
    const auto until = Clock::now() + kAttack;
    Pause(milliseconds(500));
    const LoginTimes logins = HonestLogins(arena.port(), [&] { return Clock::now() < until; }, 100000);
    attacking = false;
    for (auto& thread : threads) thread.join();
    arena.EndAttack();
    ReportLogins(state, logins);
    state.counters["claims_sent"] = sent.load();
    state.counters["claims_answered"] = answered.load();
    arena.Report(state, HonestRoom::Figures{});
  }
}

// 12 000 idle kept-alive connections from one address (over the 10 000 in all), then
// honest logins from another.
void BM_OneAddressHoldsConnections(benchmark::State& state) {
  constexpr int kIdle = 12000;
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = std::min<rlim_t>(files.rlim_max, kIdle + 1024);
  ::setrlimit(RLIMIT_NOFILE, &files);
  Arena arena("one-address");
  DUSTUP_ARENA_OR_SKIP(arena);
  for (auto _ : state) {
    arena.Begin();
    std::vector<int> idle;
    int held = 0;
    const std::string ask = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int i = 0; i < kIdle; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      sockaddr_in from{};
      from.sin_family = AF_INET;
      ::inet_pton(AF_INET, "127.4.0.1", &from.sin_addr);
      ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(arena.port());
      ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        continue;
      }
      [[maybe_unused]] auto wrote = ::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
      idle.push_back(fd);
    }
    Pause(milliseconds(1500));
    // Answered and still open after the server has had its say: those are the ones it
    // holds (the rest were told 503, closed, or reset).
    for (int fd : idle) {
      char buffer[4096];
      ssize_t n;
      std::string said;
      while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) said.append(buffer, static_cast<std::size_t>(n));
      const bool open = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
      if (open && said.rfind("HTTP/1.1 200", 0) == 0 && said.find("Connection: close") == std::string::npos) ++held;
    }
    int tries = 0;
    const LoginTimes logins = HonestLogins(arena.port(), [&] { return ++tries <= 50; }, 50);
    arena.EndAttack();
    ReportLogins(state, logins);
    state.counters["idle_held"] = held;
    for (int fd : idle) ::close(fd);
    arena.Report(state, HonestRoom::Figures{});
  }
}

// 100 000 requests with a forged ticket over 8 kept-alive connections: what they write
// to the server's log.
void BM_ForgedTicketFlood(benchmark::State& state) {
  constexpr int kRequests = 100000;
  constexpr int kConnections = 8;
  Arena arena("forged");
  DUSTUP_ARENA_OR_SKIP(arena);
  for (auto _ : state) {
    arena.Begin();
    const std::size_t log_before = arena.server().Output().size();
    std::atomic<int> refused{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < kConnections; ++c) {
      threads.emplace_back([&] {
        httplib::Client client("127.0.0.1", arena.port());
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        httplib::Headers headers{{"Authorization", "Bearer forged-ticket"}};
        for (int i = 0; i < kRequests / kConnections; ++i) {
          auto answer = client.Post("/v1/inventory", headers, "{}", "application/json");
          if (answer && answer->status == 401) ++refused;
        }
      });
    }
    for (auto& thread : threads) thread.join();
    state.counters["flood_s"] = MillisecondsSince(start) / 1000.0;
    Pause(milliseconds(1500));  // the last count of refusals held back
    arena.EndAttack();
    state.counters["refused"] = refused.load();
    state.counters["log_KiB"] = static_cast<double>(arena.server().Output().size() - log_before) / 1024.0;
    arena.Report(state, HonestRoom::Figures{});
  }
}

// ---- relay admission under churn: 1 300 addresses × 16 connections reconnecting ----

// Each address's 16 connections never ask for admission; each one is reset and dialled
// again a second after it connected, or at once when the relay drops it.
class Churn {
 public:
  static constexpr int kAddresses = 1300;
  static constexpr int kPerAddress = 16;

  explicit Churn(std::uint16_t port) {
    enet_address_set_host(&server_, "127.0.0.1");
    server_.port = port;
    for (int a = 0; a < kAddresses; ++a) {
      ENetAddress local{};
      enet_address_set_host(&local, ("127.5." + std::to_string(a / 250) + "." + std::to_string(a % 250 + 1)).c_str());
      ENetHost* host = enet_host_create(&local, kPerAddress, 1, 0, 0);
      if (host == nullptr) continue;
      for (int c = 0; c < kPerAddress; ++c) enet_host_connect(host, &server_, 1, 0);
      hosts_.push_back(host);
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~Churn() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (ENetHost* host : hosts_) enet_host_destroy(host);
  }
  Churn(const Churn&) = delete;
  Churn& operator=(const Churn&) = delete;

  int hosts() const { return static_cast<int>(hosts_.size()); }
  int dials() const { return dials_; }

 private:
  void Run() {
    std::unordered_map<ENetPeer*, Clock::time_point> since;
    while (!stop_) {
      const auto now = Clock::now();
      for (ENetHost* host : hosts_) {
        ENetEvent event;
        int result = enet_host_service(host, &event, 0);
        while (result > 0) {
          if (event.type == ENET_EVENT_TYPE_CONNECT) since[event.peer] = now;
          if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            since.erase(event.peer);
            enet_host_connect(host, &server_, 1, 0);
            ++dials_;
          }
          if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
          result = enet_host_check_events(host, &event);
        }
      }
      for (auto it = since.begin(); it != since.end();) {
        if (now - it->second < seconds(1)) {
          ++it;
          continue;
        }
        ENetPeer* peer = it->first;
        ENetHost* host = peer->host;
        enet_peer_reset(peer);
        enet_host_connect(host, &server_, 1, 0);
        ++dials_;
        it = since.erase(it);
      }
    }
  }

  ENetAddress server_{};
  std::vector<ENetHost*> hosts_;
  std::atomic<int> dials_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_AdmissionUnderChurn(benchmark::State& state) {
  constexpr int kAttempts = 10;
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = std::min<rlim_t>(files.rlim_max, Churn::kAddresses + 1024);
  ::setrlimit(RLIMIT_NOFILE, &files);
  Arena arena("churn");
  DUSTUP_ARENA_OR_SKIP(arena);
  Api api(arena.port());
  auto genuine = api.Register("genuine");
  if (!genuine) return state.SkipWithError("login failed");
  for (auto _ : state) {
    {
      HonestRoom quiet(arena.port(), arena.honest(), 0);
      Pause(seconds(2));
      state.counters["quiet_rtt_p99_ms"] = quiet.Stop().round_trip_ms.p99;
    }
    arena.Begin();
    auto churn = std::make_unique<Churn>(arena.port());
    Pause(seconds(3));  // the crowd has taken its places and is reconnecting
    HonestRoom honest(arena.port(), arena.honest(), 2);
    std::vector<double> admission_ms;
    int refused = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      // A phone retries a refused connection at once, as the game's client does.
      const auto start = Clock::now();
      bool in = false;
      while (!in && Clock::now() - start < seconds(5)) {
        Link link(PlayerAddress(kCrowdAddress + attempt), arena.port());
        in = link.Admit(*genuine, Clock::now() + seconds(5));
        if (!in) ++refused;
      }
      admission_ms.push_back(in ? MillisecondsSince(start) : 5000.0);
      Pause(milliseconds(300));
    }
    HonestRoom::Figures room = honest.Stop();
    state.counters["churn_hosts"] = churn->hosts();
    state.counters["churn_dials"] = churn->dials();
    churn.reset();
    arena.EndAttack();
    const Percentiles admitted = PercentilesOf(admission_ms);
    state.counters["genuine_admission_p50_ms"] = admitted.p50;
    state.counters["genuine_admission_max_ms"] = *std::max_element(admission_ms.begin(), admission_ms.end());
    state.counters["genuine_refused_tries"] = refused;
    arena.Report(state, room);
  }
}

// ---- the chat and pushes: silent connections, a group filling a channel, strangers' pushes ----

// One ENet client of the chat on a source address of its own.
class ChatLink {
 public:
  ChatLink(const std::string& source, std::uint16_t port, std::size_t connections = 1) {
    ENetAddress local{};
    enet_address_set_host(&local, source.c_str());
    host_ = enet_host_create(&local, connections, 1, 0, 0);
    if (host_ == nullptr) return;
    ENetAddress server{};
    enet_address_set_host(&server, "127.0.0.1");
    server.port = port;
    for (std::size_t i = 0; i < connections; ++i) enet_host_connect(host_, &server, 1, 0);
  }
  ~ChatLink() {
    if (host_ != nullptr) enet_host_destroy(host_);
  }
  ChatLink(const ChatLink&) = delete;
  ChatLink& operator=(const ChatLink&) = delete;

  int connected() const { return connected_; }
  int dropped() const { return dropped_; }
  const std::vector<std::string>& texts() const { return texts_; }
  void Send(const std::string& text) {
    for (ENetPeer* peer : peers_) {
      ENetPacket* packet = enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE);
      if (packet != nullptr && enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
    }
    enet_host_flush(host_);
  }
  void Pump(milliseconds duration) {
    const auto until = Clock::now() + duration;
    do {
      ENetEvent event;
      int result = enet_host_service(host_, &event, 1);
      while (result > 0) {
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
          ++connected_;
          peers_.push_back(event.peer);
        }
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
          ++dropped_;
          std::erase(peers_, event.peer);
        }
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          texts_.emplace_back(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
          enet_packet_destroy(event.packet);
        }
        result = enet_host_check_events(host_, &event);
      }
    } while (Clock::now() < until);
  }
  bool Welcomed() const {
    return std::any_of(texts_.begin(), texts_.end(), [](const std::string& t) { return t.find("\"welcome\"") != std::string::npos; });
  }

 private:
  ENetHost* host_ = nullptr;
  std::vector<ENetPeer*> peers_;
  std::vector<std::string> texts_;
  int connected_ = 0;
  int dropped_ = 0;
};

std::string ChatHello(const Account& account) {
  return dustup::protocol::chat::Hello(account.id, account.token, "dustup-chat", "v1.0");
}

// 1 100 connections from one address that never say hello, held 12 s; then a player from
// another address says hello.
void BM_ChatSilentConnections(benchmark::State& state) {
  constexpr int kSilent = 1100;
  Arena arena("chat-silent");
  DUSTUP_ARENA_OR_SKIP(arena);
  const std::uint16_t chat_port = static_cast<std::uint16_t>(arena.port() + 1);
  for (auto _ : state) {
    arena.Begin();
    ChatLink silent("127.6.0.1", chat_port, kSilent);
    silent.Pump(milliseconds(2000));
    const int taken = silent.connected() - silent.dropped();
    ChatLink player("127.6.0.2", chat_port);
    player.Pump(milliseconds(500));
    player.Send(ChatHello(arena.honest()[0]));
    player.Pump(milliseconds(500));
    const bool welcomed = player.Welcomed();
    silent.Pump(milliseconds(9000));
    arena.EndAttack();
    state.counters["silent_held_at_2s"] = taken;
    state.counters["silent_held_at_12s"] = silent.connected() - silent.dropped();
    state.counters["player_welcomed"] = welcomed ? 1 : 0;
    arena.Report(state, HonestRoom::Figures{});
  }
}

// Seven accounts post 50 messages into the channel within a second, after the channel's own
// ten; a newcomer's history then.
void BM_ChatHistoryFlood(benchmark::State& state) {
  constexpr int kGroup = 7;
  Arena arena("chat-flood");
  DUSTUP_ARENA_OR_SKIP(arena);
  const std::uint16_t chat_port = static_cast<std::uint16_t>(arena.port() + 1);
  const std::vector<Account> group = RegisterMany(arena.port(), "chatter-", kGroup);
  Api api(arena.port());
  auto newcomer = api.Register("newcomer");
  if (static_cast<int>(group.size()) != kGroup || !newcomer) return state.SkipWithError("logins failed");
  for (auto _ : state) {
    arena.Begin();
    ChatLink honest("127.6.1.1", chat_port);
    honest.Pump(milliseconds(300));
    honest.Send(ChatHello(arena.honest()[0]));
    honest.Send(dustup::protocol::chat::Subscribe({"PublicLobby"}));
    for (int i = 0; i < 10; ++i) {
      honest.Send(dustup::protocol::chat::Publish("PublicLobby", "howdy " + std::to_string(i)));
      honest.Pump(milliseconds(1100));
    }
    std::vector<std::unique_ptr<ChatLink>> links;
    for (int g = 0; g < kGroup; ++g) {
      links.push_back(std::make_unique<ChatLink>("127.6.2." + std::to_string(g + 1), chat_port));
      links.back()->Pump(milliseconds(100));
      links.back()->Send(ChatHello(group[static_cast<std::size_t>(g)]));
      links.back()->Send(dustup::protocol::chat::Subscribe({"PublicLobby"}));
    }
    for (auto& link : links) link->Pump(milliseconds(50));
    int posted = 0;
    for (int m = 0; m < 50; ++m) {
      links[static_cast<std::size_t>(m % kGroup)]->Send(dustup::protocol::chat::Publish("PublicLobby", "buy gold " + std::to_string(m)));
      ++posted;
      Pause(milliseconds(15));
    }
    int cut_off = 0;
    for (auto& link : links) {
      link->Pump(milliseconds(100));
      cut_off += link->dropped();
    }
    ChatLink late("127.6.3.1", chat_port);
    late.Pump(milliseconds(200));
    late.Send(ChatHello(*newcomer));
    late.Send(dustup::protocol::chat::Subscribe({"PublicLobby"}));
    late.Pump(milliseconds(500));
    int theirs = 0;
    int honest_kept = 0;
    for (const std::string& text : late.texts()) {
      auto message = dustup::protocol::chat::ReadServerMessage(text, nullptr);
      if (!message || message->op != dustup::protocol::chat::op::kMessages) continue;
      for (const std::string& body : message->messages) {
        theirs += body.rfind("buy gold", 0) == 0 ? 1 : 0;
        honest_kept += body.rfind("howdy", 0) == 0 ? 1 : 0;
      }
    }
    arena.EndAttack();
    state.counters["group_posted"] = posted;
    state.counters["group_cut_off"] = cut_off;
    state.counters["history_group"] = theirs;
    state.counters["history_honest"] = honest_kept;
    arena.Report(state, HonestRoom::Figures{});
  }
}

// Ten accounts made for it each add a player and push twice; then the player's friend
// challenges.
void BM_StrangerPushes(benchmark::State& state) {
  constexpr int kStrangers = 10;
  Arena arena("strangers");
  DUSTUP_ARENA_OR_SKIP(arena);
  Api api(arena.port());
  auto victim = api.Register("popular");
  auto buddy = api.Register("buddy");
  const std::vector<Account> strangers = RegisterMany(arena.port(), "stranger-", kStrangers);
  if (!victim || !buddy || static_cast<int>(strangers.size()) != kStrangers) return state.SkipWithError("logins failed");
  api.Post(http::kRegisterPush, {{"DeviceToken", "popular-device-token-01"}}, victim->ticket);
  const auto befriend = [&](const Account& from, const Account& to) {
    api.Post(http::kAddFriend, {{"FriendPlayFabId", to.id}}, from.ticket);
  };
  befriend(*buddy, *victim);
  befriend(*victim, *buddy);
  const auto push = [&](const Account& from) {
    return api.Post(http::kExecuteServerFunction,
                    {{"FunctionName", "SendPush"}, {"FunctionParameter", {{"targetId", victim->id}, {"subject", "Challenge!"}, {"body", "draw"}}}},
                    from.ticket).status;
  };
  for (auto _ : state) {
    arena.Begin();
    int reached = 0;
    for (const Account& stranger : strangers) {
      befriend(stranger, *victim);
      for (int i = 0; i < 2; ++i) reached += push(stranger) == 200 ? 1 : 0;
    }
    const int friend_status = push(*buddy);
    arena.EndAttack();
    state.counters["stranger_pushes_accepted"] = reached;
    state.counters["friend_challenge_status"] = friend_status;
    arena.Report(state, HonestRoom::Figures{});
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
BENCHMARK(BM_RetriedRequests)->Apply(Once);
BENCHMARK(BM_PrizeClaimsForNoMatch)->Apply(Once);
BENCHMARK(BM_OneAddressHoldsConnections)->Apply(Once);
BENCHMARK(BM_ForgedTicketFlood)->Apply(Once);
BENCHMARK(BM_AdmissionUnderChurn)->Apply(Once);
BENCHMARK(BM_ChatSilentConnections)->Apply(Once);
BENCHMARK(BM_ChatHistoryFlood)->Apply(Once);
BENCHMARK(BM_StrangerPushes)->Apply(Once);

}  // namespace
