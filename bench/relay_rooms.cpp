// Many duelling rooms on one relay server over loopback: every phone is an ENet peer of
// its own, and each sends a timed remote call to its opponent now and then. Reports the
// one-way delivery time (p50, p99) at each room count, beside the machine's bare UDP round
// trip and a bare ENet ping-pong measured in the same run. The relay's threads can be held
// to some cores and the load generator to others:
//   DUSTUP_BENCH_SERVER_CPUS=0,1 DUSTUP_BENCH_LOAD_CPUS=2,3,4,5 bench_relay_rooms
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/sealing/sealed_channel.h"
#include "services/relay/relay_core.h"
#include "services/relay/relay_server.h"

namespace {

namespace relay = dustup::services::relay;
namespace sealing = dustup::protocol::sealing;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Holds the calling thread (and the threads it starts from now on) to a list of cores.
void PinTo(const char* variable) {
  const char* list = std::getenv(variable);
  if (list == nullptr || *list == '\0') return;
  cpu_set_t set;
  CPU_ZERO(&set);
  std::stringstream in(list);
  std::string cpu;
  while (std::getline(in, cpu, ',')) CPU_SET(std::stoi(cpu), &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void Unpin() {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Built step by step: GCC 12 at -O3 misreads a literal added to a temporary string.
std::string Named(const char* prefix, std::size_t n) {
  std::string name(prefix);
  name += std::to_string(n);
  return name;
}

// The bench's own keyring: the id a token names is its first bytes, and a key follows from
// its id by a cheap rule. What sealing costs is the hello, the admission and the AEAD on
// every packet; the server's keyring adds one HMAC per admission beside them.
sealing::KeyId BenchKeyId(std::string_view token) {
  sealing::KeyId id{};
  std::copy_n(token.begin(), std::min(token.size(), id.size()), id.begin());
  return id;
}
sealing::KeyBytes BenchKey(const sealing::KeyId& id) {
  sealing::KeyBytes key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(id[i % id.size()] ^ 0x5a);
  return key;
}
dustup::services::enet::SessionKeyring BenchKeyring() {
  dustup::services::enet::SessionKeyring keyring;
  keyring.key_of = [](const sealing::KeyId& id) { return std::optional(BenchKey(id)); };
  keyring.id_of = [](std::string_view token) { return std::optional(BenchKeyId(token)); };
  return keyring;
}

double Percentile(std::vector<std::int64_t>& values, double p) {
  if (values.empty()) return 0;
  auto at = values.begin() + static_cast<std::ptrdiff_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return static_cast<double>(*at) / 1e6;
}

void BM_BareUdpRoundTrip(benchmark::State& state) {
  int a = socket(AF_INET, SOCK_DGRAM, 0);
  int b = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(b, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(b, reinterpret_cast<sockaddr*>(&address), &size);
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    char buffer[256];
    timeval wait{0, 100000};
    setsockopt(b, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    while (!stop) {
      sockaddr_in from{};
      socklen_t from_size = sizeof from;
      ssize_t got = recvfrom(b, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
      if (got > 0) sendto(b, buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), from_size);
    }
  });
  char buffer[256] = "ping";
  for (auto _ : state) {
    sendto(a, buffer, 64, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    recv(a, buffer, sizeof buffer, 0);
  }
  stop = true;
  echo.join();
  close(a);
  close(b);
}

void BM_BareEnetPingPong(benchmark::State& state) {
  enet_initialize();
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  ENetHost* server = enet_host_create(&address, 4, 1, 0, 0);
  ENetAddress bound{};
  enet_socket_get_address(server->socket, &bound);
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    ENetEvent event;
    while (!stop) {
      if (enet_host_service(server, &event, 1) <= 0 || event.type != ENET_EVENT_TYPE_RECEIVE) continue;
      enet_peer_send(event.peer, 0, enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
      enet_packet_destroy(event.packet);
      enet_host_flush(server);
    }
  });
  ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
  bound.host = address.host;
  ENetPeer* peer = enet_host_connect(client, &bound, 1, 0);
  ENetEvent event;
  bool connected = enet_host_service(client, &event, 2000) > 0 && event.type == ENET_EVENT_TYPE_CONNECT;
  const std::string ping(64, 'p');
  for (auto _ : state) {
    if (!connected) break;
    enet_peer_send(peer, 0, enet_packet_create(ping.data(), ping.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(client);
    while (enet_host_service(client, &event, 1) <= 0 || event.type != ENET_EVENT_TYPE_RECEIVE) {
    }
    enet_packet_destroy(event.packet);
  }
  if (!connected) state.SkipWithError("no connection");
  stop = true;
  echo.join();
  enet_host_destroy(client);
  enet_host_destroy(server);
}

// One phone of the load: an ENet peer on one of the generator's sockets.
struct Phone {
  ENetPeer* peer = nullptr;
  int room = 0;
  bool creator = false;
  bool connected = false;  // and, when sealed, keyed by the relay's hello
  std::string token = "t";
  std::unique_ptr<sealing::SealedChannel> channel;
  bool admitted = false;
  bool in_room = false;
  bool gone = false;
  std::int64_t next_send_ns = 0;
};

// Sockets of the load generator, each with many phones, serviced by one thread.
class Load {
 public:
  Load(int rooms, int phones_per_socket, std::uint16_t port, bool sealed = false) : sealed_(sealed) {
    const int phones = 2 * rooms;
    phones_.resize(static_cast<std::size_t>(phones));
    ENetAddress server{};
    enet_address_set_host(&server, "127.0.0.1");
    server.port = port;
    server_ = server;
    phones_per_socket_ = static_cast<std::size_t>(phones_per_socket);
    for (int i = 0; i < phones; ++i) {
      if (i % phones_per_socket == 0) {
        sockets_.push_back(enet_host_create(nullptr, static_cast<std::size_t>(phones_per_socket), 1, 0, 0));
      }
      Phone& phone = phones_[static_cast<std::size_t>(i)];
      phone.room = i / 2;
      phone.creator = i % 2 == 0;
      if (sealed) phone.token = Named("t", static_cast<std::size_t>(i));
    }
  }

  void Dial(std::size_t i) {
    Phone& phone = phones_[i];
    phone.peer = enet_host_connect(sockets_[i / phones_per_socket_], &server_, 1, 0);
    phone.peer->data = &phone;
  }
  ~Load() {
    for (ENetHost* socket : sockets_) enet_host_destroy(socket);
  }

  void Send(Phone& phone, const std::string& plain) {
    const std::string text = phone.channel != nullptr ? phone.channel->Seal(plain) : plain;
    enet_peer_send(phone.peer, 0, enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE));
  }

  // What a packet says, opened when the phone seals; empty for the relay's hello, which
  // keys the phone.
  std::string_view Text(Phone& phone, const ENetEvent& event, std::string& opened) {
    std::string_view packet(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
    if (!sealed_) return packet;
    if (phone.channel == nullptr) {
      std::optional<sealing::Salt> salt = sealing::ReadHello(packet);
      if (!salt) return {};
      const sealing::KeyId id = BenchKeyId(phone.token);
      phone.channel = std::make_unique<sealing::SealedChannel>(sealing::SealedChannel::Side::Phone,
                                                               sealing::Service::Relay,
                                                               sealing::SessionKey{id, BenchKey(id)}, *salt);
      phone.connected = true;
      return {};
    }
    if (phone.channel->Open(packet, opened) != sealing::SealedChannel::Opened::Ok) return {};
    return opened;
  }

  // Services every socket for about `ms`, doing `each` for every event.
  template <typename Each>
  void Service(int ms, Each each) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    do {
      for (ENetHost* socket : sockets_) {
        ENetEvent event;
        int got = enet_host_service(socket, &event, 0);
        while (got > 0) {
          auto* phone = static_cast<Phone*>(event.peer->data);
          std::string opened;
          std::string_view text;
          if (phone != nullptr && event.type == ENET_EVENT_TYPE_RECEIVE) text = Text(*phone, event, opened);
          if (phone != nullptr) each(*phone, event, text);
          if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
          got = enet_host_check_events(socket, &event);
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (Clock::now() < until);
  }

  template <typename Done>
  bool Await(int seconds, Done done) {
    for (int i = 0; i < seconds * 10; ++i) {
      Service(100, [&](Phone& phone, const ENetEvent& event, std::string_view text) { Track(phone, event, text); });
      if (done()) return true;
    }
    return false;
  }

  void Track(Phone& phone, const ENetEvent& event, std::string_view text) {
    if (event.type == ENET_EVENT_TYPE_CONNECT && !sealed_) phone.connected = true;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) phone.gone = true;
    if (event.type != ENET_EVENT_TYPE_RECEIVE) return;
    if (text.find("\"type\":\"connected\"") != std::string_view::npos) phone.admitted = true;
    if (text.find("\"type\":\"joined_room\"") != std::string_view::npos) phone.in_room = true;
  }

  std::size_t Count(bool Phone::*flag) const {
    return static_cast<std::size_t>(std::count_if(phones_.begin(), phones_.end(), [&](const Phone& p) { return p.*flag; }));
  }

  std::vector<Phone>& phones() { return phones_; }

 private:
  std::vector<ENetHost*> sockets_;
  std::vector<Phone> phones_;
  ENetAddress server_{};
  std::size_t phones_per_socket_ = 1;
  bool sealed_ = false;
};

constexpr std::size_t kWave = 1000;
constexpr int kMeasureSeconds = 10;

bool AllOf(std::vector<Phone>& phones, std::size_t from, std::size_t to, bool Phone::*flag) {
  return std::all_of(phones.begin() + static_cast<std::ptrdiff_t>(from), phones.begin() + static_cast<std::ptrdiff_t>(to),
                     [&](const Phone& p) { return p.*flag; });
}

// Dials every phone, has it admitted, and pairs the phones into rooms; false when the
// crowd did not come together in time.
bool Gather(Load& load, int setup_seconds) {
  std::vector<Phone>& phones = load.phones();
  // Phones dial in waves, as a crowd does over a minute, not all in the same millisecond.
  for (std::size_t wave = 0; wave < phones.size(); wave += kWave) {
    const std::size_t end = std::min(phones.size(), wave + kWave);
    for (std::size_t i = wave; i < end; ++i) load.Dial(i);
    if (!load.Await(setup_seconds, [&] { return AllOf(phones, wave, end, &Phone::connected); })) return false;
    for (std::size_t i = wave; i < end; ++i) {
      json hello{{"type", "connect"}, {"game_version", "1.0"},
                 {"auth", {{"type", 0}, {"username", Named("p", i)}, {"token", phones[i].token}}}};
      load.Send(phones[i], hello.dump());
    }
  }
  if (!load.Await(setup_seconds, [&] { return AllOf(phones, 0, phones.size(), &Phone::admitted); })) return false;
  for (Phone& phone : phones) {
    if (!phone.creator) continue;
    json create{{"type", "create_room"}, {"name", Named("r", static_cast<std::size_t>(phone.room))}, {"max_players", 2}};
    load.Send(phone, create.dump());
  }
  if (!load.Await(setup_seconds, [&] { return load.Count(&Phone::in_room) == phones.size() / 2; })) return false;
  for (Phone& phone : phones) {
    if (!phone.creator) load.Send(phone, json{{"type", "join_room"}, {"name", Named("r", static_cast<std::size_t>(phone.room))}}.dump());
  }
  return load.Await(setup_seconds, [&] { return load.Count(&Phone::in_room) == phones.size(); });
}

std::string Describe(Load& load, const relay::RelayServer& server) {
  std::string text = "the rooms did not come together: phones per host";
  for (std::size_t n : server.ConnectionsPerHost()) {
    text += ' ';
    text += std::to_string(n);
  }
  text += "; " + std::to_string(load.Count(&Phone::connected)) + " connected, " +
          std::to_string(load.Count(&Phone::admitted)) + " admitted, " + std::to_string(load.Count(&Phone::in_room)) +
          " in rooms";
  return text;
}

struct Figures {
  std::vector<std::int64_t> latencies_ns;  // send to arrival, one way
  std::size_t sent = 0;
  double generator_cpu_seconds = 0;
  double process_cpu_seconds = 0;
};

// Every phone calls its opponent once a period, the first calls spread over one period so
// the load is steady from the start; measured after a few seconds of warming up.
Figures Play(Load& load, int period_ms, const std::function<void()>& each_turn = {}) {
  std::vector<Phone>& phones = load.phones();
  const std::int64_t period_ns = static_cast<std::int64_t>(period_ms) * 1000000;
  const std::int64_t start = NowNs();
  for (std::size_t i = 0; i < phones.size(); ++i) {
    phones[i].next_send_ns = start + period_ns * static_cast<std::int64_t>(i) / static_cast<std::int64_t>(phones.size());
  }
  Figures figures;
  bool measuring = false;
  auto turn = [&] {
    if (each_turn) each_turn();
    const std::int64_t now = NowNs();
    for (Phone& phone : phones) {
      if (phone.gone || phone.next_send_ns > now) continue;
      phone.next_send_ns += period_ns;
      load.Send(phone, R"({"type":"rpc","method":"T","buffered":false,"args":[)" + std::to_string(now) + "]}");
      if (measuring) ++figures.sent;
    }
    load.Service(1, [&](Phone& phone, const ENetEvent& event, std::string_view text) {
      load.Track(phone, event, text);
      if (event.type != ENET_EVENT_TYPE_RECEIVE || !measuring) return;
      auto args = text.find("\"args\":[");
      if (args != std::string_view::npos) figures.latencies_ns.push_back(NowNs() - std::atoll(text.data() + args + 8));
    });
  };
  const auto warm_until = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < warm_until) turn();
  measuring = true;
  const double process_before = CpuSeconds(RUSAGE_SELF);
  const double generator_before = CpuSeconds(RUSAGE_THREAD);
  const auto until = Clock::now() + std::chrono::seconds(kMeasureSeconds);
  while (Clock::now() < until) turn();
  figures.generator_cpu_seconds = CpuSeconds(RUSAGE_THREAD) - generator_before;
  figures.process_cpu_seconds = CpuSeconds(RUSAGE_SELF) - process_before;
  return figures;
}

relay::RelayNetworkOptions BenchNetwork(std::size_t phones) {
  relay::RelayNetworkOptions network;
  network.pending_per_address = phones + 16;  // the whole load comes from loopback
  network.peers_per_endpoint = phones;        // and many phones share one of its sockets
  if (const char* workers = std::getenv("DUSTUP_BENCH_WORKERS")) network.workers = std::atoi(workers);
  if (const char* turn = std::getenv("DUSTUP_BENCH_TURN_US")) network.turn_period_us = std::atoi(turn);
  return network;
}

// Arg 0: rooms; arg 1: ms between one phone's calls; arg 2: 1 when every phone seals.
void BM_RelayRoomsOneWay(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  const bool sealed = state.range(2) != 0;
  const std::size_t phones = static_cast<std::size_t>(2 * rooms);
  relay::RelayOptions options;
  options.log = [](const std::string&) {};
  options.limits.max_connections = phones + 16;
  options.limits.max_rooms = static_cast<std::size_t>(rooms) + 16;
  options.limits.auth_deadline_ms = 120000;
  // Admission is not what is measured here: the relay takes every name at its word.
  relay::RelayCore core(options, [](const std::string&, const std::string&) { return true; });
  std::atomic<int> lines{0};
  auto log = [&lines](const std::string& line) {
    if (lines++ < 3) std::fprintf(stderr, "%s\n", line.c_str());
  };
  relay::RelayServer server(core, {"127.0.0.1", 0, phones + 16, 2, log, sealed ? BenchKeyring() : dustup::services::enet::SessionKeyring{}},
                            BenchNetwork(phones));
  PinTo("DUSTUP_BENCH_SERVER_CPUS");
  const bool started = server.Start();
  Unpin();
  PinTo("DUSTUP_BENCH_LOAD_CPUS");
  if (!started) return state.SkipWithError("the relay did not start");
  // A phone has a socket of its own and the kernel spreads sockets over the hosts; a few
  // phones a socket keep the generator's own walk short and the spread near a phone's.
  int phones_per_socket = 20;
  if (const char* per = std::getenv("DUSTUP_BENCH_PHONES_PER_SOCKET")) phones_per_socket = std::max(1, std::atoi(per));
  Load load(rooms, phones_per_socket, server.Port(), sealed);
  if (!Gather(load, 30 + rooms / 200)) {
    state.SkipWithError(Describe(load, server).c_str());
    return Unpin();
  }
  Figures figures;
  for (auto _ : state) figures = Play(load, static_cast<int>(state.range(1)));
  // Everything but the generator's thread is the relay: its cores busy, on average.
  const double seconds = kMeasureSeconds;
  const double relay_cores = (figures.process_cpu_seconds - figures.generator_cpu_seconds) / seconds;
  state.counters["relay_cores"] = relay_cores;
  // The rooms one busy core of the relay carries at this load.
  state.counters["rooms_per_core"] = relay_cores > 0 ? rooms / relay_cores : 0;
  state.counters["load_cores"] = figures.generator_cpu_seconds / seconds;
  state.counters["p50_ms"] = Percentile(figures.latencies_ns, 0.50);
  state.counters["p99_ms"] = Percentile(figures.latencies_ns, 0.99);
  state.counters["delivered_per_s"] = static_cast<double>(figures.latencies_ns.size()) / seconds;
  state.counters["sent_per_s"] = static_cast<double>(figures.sent) / seconds;
  state.counters["disconnects"] = static_cast<double>(load.Count(&Phone::gone));
  server.Stop();
  Unpin();
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A room of one sender and receivers that never take their packets (their sockets are not
// serviced once they are in), flooded with 1 KiB calls, beside ordinary rooms whose
// latency is measured as above. Arg: what may wait for one phone, in KiB (0: no bound).
void BM_RelaySlowReceivers(benchmark::State& state) {
  constexpr int kRooms = 500;
  constexpr int kSlow = 12;
  const std::size_t phones = 2 * kRooms + kSlow + 1;
  relay::RelayOptions options;
  options.log = [](const std::string&) {};
  options.limits.auth_deadline_ms = 120000;
  options.limits.messages_per_second = 1e6;  // the flood is the point, not the sender's budget
  options.limits.message_burst = 1e6;
  options.limits.bytes_per_second = 1e12;
  options.limits.byte_burst = 1e12;
  relay::RelayCore core(options, [](const std::string&, const std::string&) { return true; });
  relay::RelayNetworkOptions network = BenchNetwork(phones);
  network.max_queued_bytes = state.range(0) == 0 ? std::size_t{1} << 40 : static_cast<std::size_t>(state.range(0)) * 1024;
  network.max_queued_messages = state.range(0) == 0 ? std::size_t{1} << 40 : network.max_queued_messages;
  std::atomic<int> dropped{0};
  relay::RelayServer server(core, {"127.0.0.1", 0, phones + 16, 2, [&dropped](const std::string& line) {
                                     if (line.rfind("event=dropped", 0) == 0) ++dropped;
                                   }, {}},
                            network);
  if (!server.Start()) return state.SkipWithError("the relay did not start");
  Load load(kRooms, 20, server.Port());
  Load flood(kSlow + 1, 1, server.Port());  // a phone a socket; only the first few are used
  std::vector<Phone>& crowd = flood.phones();
  for (std::size_t i = 0; i <= kSlow; ++i) flood.Dial(i);
  bool ready = Gather(load, 60) && flood.Await(20, [&] { return AllOf(crowd, 0, kSlow + 1, &Phone::connected); });
  for (std::size_t i = 0; ready && i <= kSlow; ++i) {
    json hello{{"type", "connect"}, {"game_version", "1.0"}, {"auth", {{"type", 0}, {"username", Named("slow", i)}, {"token", "t"}}}};
    flood.Send(crowd[i], hello.dump());
  }
  ready = ready && flood.Await(20, [&] { return AllOf(crowd, 0, kSlow + 1, &Phone::admitted); });
  if (ready) flood.Send(crowd[0], json{{"type", "create_room"}, {"name", "slow"}, {"max_players", kSlow + 1}}.dump());
  ready = ready && flood.Await(20, [&] { return crowd[0].in_room; });
  for (std::size_t i = 1; ready && i <= kSlow; ++i) flood.Send(crowd[i], json{{"type", "join_room"}, {"name", "slow"}}.dump());
  ready = ready && flood.Await(20, [&] { return AllOf(crowd, 1, kSlow + 1, &Phone::in_room); });
  if (!ready) return state.SkipWithError(Describe(load, server).c_str());
  const std::size_t resident_before = ResidentBytes();
  const std::string call = json{{"type", "rpc"}, {"method", "Flood"}, {"args", {std::string(1024, 'f')}}, {"buffered", false}}.dump();
  // Only the sender's socket is serviced from here on; the receivers fall silent.
  ENetPeer* sender = crowd[0].peer;
  auto send_some = [&] {
    for (int i = 0; i < 2; ++i) flood.Send(crowd[0], call);
    enet_host_flush(sender->host);
    ENetEvent event;
    while (enet_host_service(sender->host, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
  };
  Figures figures;
  for (auto _ : state) figures = Play(load, 500, send_some);
  state.counters["p50_ms"] = Percentile(figures.latencies_ns, 0.50);
  state.counters["p99_ms"] = Percentile(figures.latencies_ns, 0.99);
  state.counters["resident_growth_MiB"] =
      static_cast<double>(ResidentBytes()) / 1048576.0 - static_cast<double>(resident_before) / 1048576.0;
  state.counters["receivers_dropped"] = dropped.load();
  server.Stop();
}

// What one network host of the relay is, to the core: a thread that hands in its phones'
// packets, and a mailbox (its own small lock) that the core's replies to those phones are
// posted to, from whichever thread causes them. Emptied by its own thread, as a host's
// turn empties it into ENet.
struct FakeHost {
  std::mutex mailbox_mutex;
  std::vector<std::string> mailbox;
  std::vector<relay::ConnectionId> phones;
  std::uint64_t delivered = 0;

  void Post(const std::string& text) {
    std::lock_guard<std::mutex> lock(mailbox_mutex);
    mailbox.push_back(text);
  }
  void Flush() {
    std::vector<std::string> batch;
    {
      std::lock_guard<std::mutex> lock(mailbox_mutex);
      batch.swap(mailbox);
    }
    delivered += batch.size();
  }
};

// The relay's core at saturation, without ENet: K host threads, rooms of two whose players
// sit on different hosts, every phone calling its opponent as fast as its host can hand
// the calls in. Arg 0: host threads; arg 1: 1 takes one lock around every call into the
// core, as the relay did before rooms had locks of their own (the reference), 0 the core
// as it is; arg 2: 1 has the referee judge every call (a body hit on the duel's view, each
// one counted against the shooter's fire rate and the target's health), 0 forwards the
// same call unjudged. Reports messages forwarded a second.
void BM_RelayCoreThreads(benchmark::State& state) {
  constexpr int kRooms = 2000;
  constexpr auto kRun = std::chrono::seconds(2);
  const int hosts = static_cast<int>(state.range(0));
  const bool one_lock = state.range(1) == 1;
  const bool refereed = state.range(2) == 1;
  relay::RelayOptions options;
  if (refereed) {
    options.match_report = [](const relay::MatchReport&) {};
    options.match_terms = [](const std::vector<std::string>& players, const std::map<std::string, std::string>&) {
      relay::MatchTerms terms;
      for (const std::string& player : players) terms.fighters.push_back({player, 2000000000, 0});
      return std::optional<relay::MatchTerms>(terms);
    };
    // The bell at once and a gun that never runs dry: every hit passes every rule, the
    // fire rate's arithmetic included, and is counted.
    options.referee.countdown_ms = 0;
    options.referee.fire_interval_ms = 1;
    options.referee.fire_burst = 1000000000;
    options.referee.slack_ms = 0;
  }
  options.log = [](const std::string&) {};
  options.limits.max_connections = 2 * kRooms + 16;
  options.limits.max_rooms = kRooms + 16;
  options.limits.auth_deadline_ms = 600000;
  options.limits.messages_per_second = 1e9;  // the budget is not what is measured
  options.limits.message_burst = 1e9;
  options.limits.bytes_per_second = 1e12;
  options.limits.byte_burst = 1e12;
  options.limits.amplified_bytes_per_second = 1e12;
  options.limits.amplified_byte_burst = 1e12;
  relay::RelayCore core(options, [](const std::string&, const std::string&) { return true; });
  std::mutex reference_lock;
  auto receive = [&](relay::ConnectionId id, const std::string& text) {
    if (!one_lock) return core.Receive(id, text);
    std::lock_guard<std::mutex> lock(reference_lock);
    core.Receive(id, text);
  };
  std::vector<std::unique_ptr<FakeHost>> host(static_cast<std::size_t>(hosts));
  for (auto& h : host) h = std::make_unique<FakeHost>();
  for (int room = 0; room < kRooms; ++room) {
    for (int seat = 0; seat < 2; ++seat) {
      FakeHost& on = *host[static_cast<std::size_t>((room + seat) % hosts)];
      relay::PeerLink link;
      link.send = [&on](const std::string& text) { on.Post(text); };
      const relay::ConnectionId id = core.Open(std::move(link));
      on.phones.push_back(id);
      const std::string player = Named("p", static_cast<std::size_t>(2 * room + seat));
      receive(id, json{{"type", "connect"}, {"game_version", "1.0"},
                       {"auth", {{"type", 0}, {"username", player}, {"token", "t"}}}}.dump());
      const std::string name = Named("r", static_cast<std::size_t>(room));
      receive(id, seat == 0 ? json{{"type", "create_room"}, {"name", name}, {"max_players", 2}}.dump()
                            : json{{"type", "join_room"}, {"name", name}}.dump());
    }
  }
  if (core.RoomCount() != static_cast<std::size_t>(kRooms)) return state.SkipWithError("the rooms did not come together");
  for (auto& h : host) {
    for (relay::ConnectionId id : h->phones) {
      receive(id, R"({"type":"rpc","view":2,"method":"OpponentIsReady","buffered":false,"args":[]})");
    }
  }
  for (auto& h : host) {
    for (relay::ConnectionId id : h->phones) {
      receive(id, R"({"type":"rpc","view":2,"method":"OpponentWeaponDraw","buffered":false,"args":[]})");
    }
  }
  for (auto& h : host) h->Flush();
  for (auto& h : host) h->delivered = 0;
  const std::string call = R"({"type":"rpc","view":2,"method":"OpponentSingleSuccessfulShot","buffered":false,"args":[]})";
  std::atomic<bool> stop{false};
  std::vector<std::uint64_t> sent(static_cast<std::size_t>(hosts), 0);
  double seconds = 0;
  for (auto _ : state) {
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int t = 0; t < hosts; ++t) {
      threads.emplace_back([&, t] {
        FakeHost& mine = *host[static_cast<std::size_t>(t)];
        while (!stop.load(std::memory_order_relaxed)) {
          for (relay::ConnectionId id : mine.phones) receive(id, call);
          sent[static_cast<std::size_t>(t)] += mine.phones.size();
          mine.Flush();
        }
        mine.Flush();
      });
    }
    std::this_thread::sleep_for(kRun);
    stop = true;
    for (std::thread& thread : threads) thread.join();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  std::uint64_t in = 0, out = 0;
  for (std::size_t t = 0; t < host.size(); ++t) {
    in += sent[t];
    out += host[t]->delivered;
  }
  state.counters["messages_per_s"] = static_cast<double>(in) / seconds;
  state.counters["delivered_per_s"] = static_cast<double>(out) / seconds;
}

BENCHMARK(BM_BareUdpRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareEnetPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelayRoomsOneWay)
    ->ArgNames({"rooms", "period_ms", "sealed"})
    ->Args({100, 500, 0})
    ->Args({1000, 500, 0})
    ->Args({1000, 500, 1})
    ->Args({5000, 500, 0})
    ->Args({5000, 500, 1})
    ->Args({10000, 500, 0})
    ->Args({10000, 500, 1})
    ->Args({10000, 250, 0})
    ->Args({5000, 100, 0})
    ->Args({5000, 100, 1})
    ->Args({10000, 100, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_RelayCoreThreads)
    ->ArgNames({"hosts", "one_lock", "referee"})
    ->Args({1, 1, 0})
    ->Args({1, 0, 0})
    ->Args({1, 0, 1})
    ->Args({2, 1, 0})
    ->Args({2, 0, 0})
    ->Args({4, 1, 0})
    ->Args({4, 0, 0})
    ->Args({4, 0, 1})
    ->Args({8, 1, 0})
    ->Args({8, 0, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_RelaySlowReceivers)->ArgName("queue_kib")->Arg(512)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
