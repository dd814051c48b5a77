// Logins and ranks at scale, side by side in one run: the disk's bare flush rate, device
// logins of existing accounts on the core in this process (the embedded default) and
// over HTTP with several kept-alive client connections, registrations over HTTP, and
// the around-player query on a million players for tied, distinct and skewed boards.
// Logins and registrations run on a SQLite file (store:0) and, when DUSTUP_BENCH_POSTGRES
// names a database, on PostgreSQL (store:1), each in a schema of its own dropped after.
//
// Everything measured runs on one core (DUSTUP_BENCH_SERVER_CPU, default 0): the server's
// threads and the embedded callers, however many; the HTTP clients run on the others, so
// every figure is per core of the server. Start the PostgreSQL cluster on that core too
// (taskset -c 0) for figures per core of server and database together.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <pthread.h>
#include <sched.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/server_core.h"
#include "bench/temp_dir.h"
#include "services/backend/backend_core.h"
#include "services/backend/http/backend_http_server.h"
#include "services/backend/store.h"

namespace {

using dustup::bench::PinnedToServerCore;
using dustup::bench::TempDir;

namespace backend = dustup::services::backend;

constexpr int kExistingAccounts = 10000;

// Appended: GCC 12 at -O3 warns falsely about a one-letter literal plus a string.
std::string Numbered(const char* prefix, std::int64_t n) {
  std::string text = prefix;
  text += std::to_string(n);
  return text;
}

std::unique_ptr<backend::BackendCore> OpenCore(const std::string& setting) {
  backend::BackendOptions options;
  options.database_path = setting;
  options.log = [](const std::string&) {};
  auto core = backend::BackendCore::Open(options);
  if (!core.ok()) return nullptr;
  auto content = backend::TitleContentReader::Parse(nlohmann::json::parse(R"({"currencies": [
      {"Code": "CH", "DisplayName": "Silver", "InitialDeposit": 1000},
      {"Code": "GD", "DisplayName": "Gold", "InitialDeposit": 20}]})"));
  if (!content.ok() || !core.value()->ApplyContent(content.value()).ok()) return nullptr;
  return std::move(core).value();
}

std::string PostgresServer() {
  const char* url = std::getenv("DUSTUP_BENCH_POSTGRES");
  return url == nullptr ? std::string() : std::string(url);
}

bool RunOnServer(const std::string& server, const std::string& sql) {
  try {
    backend::Store store(server);
    backend::Store::Transaction transaction(store, backend::Store::Mode::Write);
    store.Execute(sql);
    transaction.Commit();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Where one benchmark's store lives: a file in a folder of its own, or a schema of its own
// in DUSTUP_BENCH_POSTGRES's database. Empty setting: not available in this run.
struct BenchStore {
  explicit BenchStore(bool postgres) {
    if (!postgres) {
      setting = (dir.path / "backend.sqlite3").string();
      return;
    }
    const std::string server = PostgresServer();
    if (server.empty()) return;
    schema = Numbered("dustup_bench_", static_cast<std::int64_t>(std::random_device()()));
    if (!RunOnServer(server, "CREATE SCHEMA " + schema)) return;
    setting = server + (server.find('?') == std::string::npos ? "?" : "&") +
              "options=-csearch_path%3D" + schema;
  }
  ~BenchStore() {
    if (!schema.empty()) RunOnServer(PostgresServer(), "DROP SCHEMA IF EXISTS " + schema + " CASCADE");
  }
  TempDir dir;
  std::string schema;
  std::string setting;
};

const char* SkipReason(bool postgres) {
  return postgres ? "set DUSTUP_BENCH_POSTGRES to a PostgreSQL URL (or it could not be reached)"
                  : "store not opened";
}

void BM_BareFlush(benchmark::State& state) {
  TempDir dir;
  const std::string file = (dir.path / "flush").string();
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return state.SkipWithError("cannot create a file");
  std::vector<char> page(4096, 'x');
  off_t at = 0;
  for (auto _ : state) {
    if (::pwrite(fd, page.data(), page.size(), at) != static_cast<ssize_t>(page.size())) break;
    at = (at + 4096) % (1 << 20);
    ::fdatasync(fd);
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}

// The existing accounts, registered by a few callers at once so PostgreSQL's batches
// make it quick.
void RegisterExisting(backend::BackendCore& core) {
  std::vector<std::thread> fillers;
  for (int t = 0; t < 8; ++t) {
    fillers.emplace_back([&core, t] {
      for (int i = t; i < kExistingAccounts; i += 8) {
        core.LoginWithDevice({"existing-" + std::to_string(i), true});
      }
    });
  }
  for (auto& filler : fillers) filler.join();
}

// One store and one HTTP server for every HTTP benchmark on that store, on the server core.
struct Served {
  explicit Served(bool postgres) : store(postgres) {
    if (store.setting.empty()) return;
    PinnedToServerCore pinned;
    core = OpenCore(store.setting);
    if (!core) return;
    RegisterExisting(*core);
    backend::http::BackendHttpOptions options;
    options.port = 0;
    options.threads = 64;
    options.log = [](const std::string&) {};
    server = std::make_unique<backend::http::BackendHttpServer>(options);
    std::string problem;
    if (!server->Bind(&problem)) {
      server.reset();
      return;
    }
    server->Start(*core);
  }
  ~Served() {
    server.reset();
    core.reset();
  }
  BenchStore store;
  std::unique_ptr<backend::BackendCore> core;
  std::unique_ptr<backend::http::BackendHttpServer> server;
};

// The stores every benchmark of a kind shares, closed by main before the program exits:
// libpqxx's own statics are gone by the time function-local ones would be destroyed.
struct Shared {
  std::mutex mutex;
  std::unique_ptr<Served> served[2];
  std::unique_ptr<struct Embedded> embedded[2];
};

Shared& TheShared() {
  static Shared* shared = new Shared;
  return *shared;
}

Served& TheServer(bool postgres) {
  Shared& shared = TheShared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  auto& slot = shared.served[postgres ? 1 : 0];
  if (!slot) slot = std::make_unique<Served>(postgres);
  return *slot;
}

struct Embedded {
  explicit Embedded(bool postgres) : store(postgres) {
    if (store.setting.empty()) return;
    core = OpenCore(store.setting);
    if (core) RegisterExisting(*core);
  }
  ~Embedded() { core.reset(); }
  BenchStore store;
  std::unique_ptr<backend::BackendCore> core;
};

backend::BackendCore* TheEmbeddedCore(bool postgres) {
  Shared& shared = TheShared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  auto& slot = shared.embedded[postgres ? 1 : 0];
  if (!slot) slot = std::make_unique<Embedded>(postgres);
  return slot->core.get();
}

void CloseSharedStores() {
  Shared& shared = TheShared();
  for (auto& served : shared.served) served.reset();
  for (auto& embedded : shared.embedded) embedded.reset();
}

void BM_LoginEmbedded(benchmark::State& state) {
  const bool postgres = state.range(0) != 0;
  backend::BackendCore* core = TheEmbeddedCore(postgres);
  if (core == nullptr) return state.SkipWithError(SkipReason(postgres));
  PinnedToServerCore pinned;
  std::int64_t n = state.thread_index() * 7919;
  std::int64_t failed = 0;
  for (auto _ : state) {
    auto login = core->LoginWithDevice({"existing-" + std::to_string(n++ % kExistingAccounts), false});
    if (!login.ok()) ++failed;
    benchmark::DoNotOptimize(login);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["failed"] = static_cast<double>(failed);
}

void BM_RegisterEmbedded(benchmark::State& state) {
  const bool postgres = state.range(0) != 0;
  BenchStore store(postgres);
  auto core = store.setting.empty() ? nullptr : OpenCore(store.setting);
  if (!core) return state.SkipWithError(SkipReason(postgres));
  PinnedToServerCore pinned;
  std::int64_t n = 0;
  for (auto _ : state) {
    auto login = core->LoginWithDevice({"new-" + std::to_string(n++), true});
    benchmark::DoNotOptimize(login);
  }
  state.SetItemsProcessed(state.iterations());
  core.reset();
}

// Each benchmark thread is one phone connection, kept alive.
void BM_LoginOverHttp(benchmark::State& state) {
  const bool postgres = state.range(1) != 0;
  Served& served = TheServer(postgres);
  if (!served.server) return state.SkipWithError(SkipReason(postgres));
  const bool registrations = state.range(0) != 0;
  httplib::Client client("127.0.0.1", served.server->Port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  std::int64_t n = state.thread_index() * 7919;
  std::int64_t failed = 0;
  const std::string prefix = "new-" + std::to_string(state.thread_index()) + "-" +
                             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-";
  for (auto _ : state) {
    const std::string device =
        registrations ? prefix + std::to_string(n++) : "existing-" + std::to_string(n++ % kExistingAccounts);
    nlohmann::json body{{"DeviceId", device}, {"CreateAccount", registrations}};
    auto answer = client.Post("/v1/login", body.dump(), "application/json");
    if (!answer || answer->status != 200) {
      ++failed;
      if (failed == 1) state.SetLabel(answer ? "status " + std::to_string(answer->status) : httplib::to_string(answer.error()));
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["failed"] = static_cast<double>(failed);
}

// A million players on three boards: "Tied" holds 100 values, "Distinct" a value each,
// "Skewed" mostly zeros with a long tail, as a kills board has.
struct Million {
  static constexpr int kPlayers = 1000000;
  static constexpr int kAsking = 2000;

  Million() {
    std::filesystem::path file = dir.path / "backend.sqlite3";
    if (!OpenCore(file.string())) return;
    if (!Fill(file)) return;
    core = OpenCore(file.string());
    std::mt19937 random(3);
    std::uniform_int_distribution<int> player(0, kPlayers - 1);
    for (int i = 0; core && i < kAsking; ++i) {
      auto login = core->LoginWithDevice({Numbered("d", player(random)), false});
      if (login.ok()) tickets.push_back(login->session_ticket);
    }
  }

  bool Fill(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.string().c_str(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* account = nullptr;
    sqlite3_stmt* device = nullptr;
    sqlite3_stmt* statistic = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO accounts(player_id, created_at) VALUES (?, 0)", -1, &account, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO devices(device_id, player_id) VALUES (?, ?)", -1, &device, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO statistics(player_id, name, value, reached_seq) VALUES (?, ?, ?, ?)",
                       -1, &statistic, nullptr);
    std::mt19937 random(5);
    std::geometric_distribution<int> tail(0.05);
    std::int64_t seq = 0;
    for (int i = 0; i < kPlayers; ++i) {
      const std::string id = Numbered("P", i);
      const std::string device_id = Numbered("d", i);
      sqlite3_bind_text(account, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(account);
      sqlite3_reset(account);
      sqlite3_bind_text(device, 1, device_id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(device, 2, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(device);
      sqlite3_reset(device);
      const int values[] = {static_cast<int>(random() % 100), i, random() % 10 < 7 ? 0 : tail(random)};
      const char* names[] = {"Tied", "Distinct", "Skewed"};
      for (int b = 0; b < 3; ++b) {
        sqlite3_bind_text(statistic, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statistic, 2, names[b], -1, SQLITE_STATIC);
        sqlite3_bind_int(statistic, 3, values[b]);
        sqlite3_bind_int64(statistic, 4, ++seq);
        sqlite3_step(statistic);
        sqlite3_reset(statistic);
      }
    }
    sqlite3_finalize(account);
    sqlite3_finalize(device);
    sqlite3_finalize(statistic);
    const bool done = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
  }

  TempDir dir;
  std::unique_ptr<backend::BackendCore> core;
  std::vector<std::string> tickets;
};

Million& TheMillion() {
  static Million million;
  return million;
}

void BM_AroundPlayerOnAMillion(benchmark::State& state, const char* board) {
  Million& million = TheMillion();
  if (!million.core || million.tickets.empty()) return state.SkipWithError("board not built");
  PinnedToServerCore pinned;
  std::vector<double> micros;
  std::size_t next = 0;
  std::int64_t failed = 0;
  for (auto _ : state) {
    const std::string& ticket = million.tickets[next++ % million.tickets.size()];
    const auto started = std::chrono::steady_clock::now();
    auto around = million.core->GetLeaderboardAroundPlayer(ticket, board, "", 50);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    if (!around.ok() || around->size() != 50) ++failed;
    benchmark::DoNotOptimize(around);
  }
  std::sort(micros.begin(), micros.end());
  auto at = [&](double share) { return micros[static_cast<std::size_t>(share * static_cast<double>(micros.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["failed"] = static_cast<double>(failed);
}

}  // namespace

BENCHMARK(BM_BareFlush)->UseRealTime();
BENCHMARK(BM_LoginEmbedded)->ArgName("store")->Arg(0)->Arg(1)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_RegisterEmbedded)->ArgName("store")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_LoginOverHttp)
    ->ArgNames({"new", "store"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Threads(8)
    ->Threads(32)
    ->Threads(64)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AroundPlayerOnAMillion, tied, "Tied")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AroundPlayerOnAMillion, distinct, "Distinct")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AroundPlayerOnAMillion, skewed, "Skewed")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CloseSharedStores();
  return 0;
}
