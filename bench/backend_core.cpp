// Throughput of the backend core: logins, statistic writes and leaderboard reads on
// boards of up to 100 000 players. Figures and how they grow are in bench/backend.md.
#include "services/backend/backend_core.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "bench/temp_dir.h"

namespace {

using dustup::bench::MakeTempDir;

namespace backend = dustup::services::backend;

nlohmann::json MinimalTitle() {
  return nlohmann::json::parse(R"({"currencies": [
      {"Code": "CH", "DisplayName": "Silver", "InitialDeposit": 1000},
      {"Code": "GD", "DisplayName": "Gold", "InitialDeposit": 20}]})");
}

std::unique_ptr<backend::BackendCore> OpenCore(const std::string& path) {
  backend::BackendOptions options;
  options.database_path = path;
  options.log = [](const std::string&) {};
  auto core = backend::BackendCore::Open(options);
  if (!core.ok()) return nullptr;
  auto content = backend::TitleContentReader::Parse(MinimalTitle());
  if (!content.ok() || !core.value()->ApplyContent(content.value()).ok()) return nullptr;
  return std::move(core).value();
}

// A board of `players` accounts, each with a "Kills" value drawn from [0, spread). A
// spread of 5000 makes ties common, as on a real board; a huge one makes every value
// distinct, the worst case for finding a rank.
struct Board {
  std::unique_ptr<backend::BackendCore> core;
  std::vector<std::string> tickets;  // in the order the players rank
};

Board BuildBoard(int players, int spread) {
  Board board;
  board.core = OpenCore(":memory:");
  std::mt19937 random(7);
  std::uniform_int_distribution<int> kills(0, spread - 1);
  std::map<std::string, std::string> ticket_of;
  std::string any_ticket;
  for (int i = 0; i < players; ++i) {
    auto login = board.core->LoginWithDevice({"bench-device-" + std::to_string(i), true});
    board.core->UpdateStatistics(login->session_ticket, {{"Kills", kills(random)}});
    ticket_of[login->player_id] = any_ticket = login->session_ticket;
  }
  // Rank order, so a benchmark can pick the player at a given position.
  for (int start = 0; start < players; start += 100) {
    auto page = board.core->GetLeaderboard(any_ticket, "Kills", start, 100);
    for (const auto& entry : page.value()) board.tickets.push_back(ticket_of[entry.player_id]);
  }
  return board;
}

constexpr int kTiedSpread = 5000;
constexpr int kDistinctSpread = 2000000000;

Board& SharedBoard(int players, int spread = kTiedSpread) {
  static std::map<std::pair<int, int>, Board> boards;
  auto key = std::make_pair(players, spread);
  auto found = boards.find(key);
  if (found == boards.end()) found = boards.emplace(key, BuildBoard(players, spread)).first;
  return found->second;
}

// The logins again on PostgreSQL, in the database DUSTUP_BENCH_POSTGRES names (a URL;
// scripts/postgres_cluster.sh start prints one). Devices get a prefix of their own per
// run, so a database kept from an earlier run does not turn new devices into old ones.
void BM_LoginPostgres(benchmark::State& state, bool returning) {
  const char* url = std::getenv("DUSTUP_BENCH_POSTGRES");
  if (url == nullptr || *url == '\0') {
    state.SkipWithError("set DUSTUP_BENCH_POSTGRES to a PostgreSQL URL");
    return;
  }
  auto core = OpenCore(url);
  if (!core) {
    state.SkipWithError("the PostgreSQL store cannot be opened");
    return;
  }
  const std::string prefix = "device-" + std::to_string(std::random_device()()) + "-";
  if (returning) {
    for (int i = 0; i < 1000; ++i) core->LoginWithDevice({prefix + std::to_string(i), true});
  }
  int device = 0;
  for (auto _ : state) {
    const int id = returning ? device++ % 1000 : device++;
    auto login = core->LoginWithDevice({prefix + std::to_string(id), true});
    benchmark::DoNotOptimize(login);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LoginNewDevice(benchmark::State& state, bool on_file) {
  std::filesystem::path dir = on_file ? MakeTempDir() : std::filesystem::path();
  auto core = OpenCore(on_file ? (dir / "bench.sqlite3").string() : ":memory:");
  int device = 0;
  for (auto _ : state) {
    auto login = core->LoginWithDevice({"device-" + std::to_string(device++), true});
    benchmark::DoNotOptimize(login);
  }
  state.SetItemsProcessed(state.iterations());
  core.reset();
  if (on_file) std::filesystem::remove_all(dir);
}

void BM_LoginReturningDevice(benchmark::State& state, bool on_file) {
  std::filesystem::path dir = on_file ? MakeTempDir() : std::filesystem::path();
  auto core = OpenCore(on_file ? (dir / "bench.sqlite3").string() : ":memory:");
  for (int i = 0; i < 1000; ++i) core->LoginWithDevice({"device-" + std::to_string(i), true});
  int device = 0;
  for (auto _ : state) {
    auto login = core->LoginWithDevice({"device-" + std::to_string(device++ % 1000), true});
    benchmark::DoNotOptimize(login);
  }
  state.SetItemsProcessed(state.iterations());
  core.reset();
  if (on_file) std::filesystem::remove_all(dir);
}

void BM_StatisticWrite(benchmark::State& state) {
  Board& board = SharedBoard(static_cast<int>(state.range(0)));
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> player(0, board.tickets.size() - 1);
  std::uniform_int_distribution<int> kills(0, 4999);
  for (auto _ : state) {
    auto written =
        board.core->UpdateStatistics(board.tickets[player(random)], {{"Silver", kills(random)}});
    benchmark::DoNotOptimize(written);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_StatisticWriteOnFile(benchmark::State& state) {
  std::filesystem::path dir = MakeTempDir();
  auto core = OpenCore((dir / "bench.sqlite3").string());
  std::vector<std::string> tickets;
  for (int i = 0; i < 1000; ++i) {
    tickets.push_back(core->LoginWithDevice({"device-" + std::to_string(i), true})->session_ticket);
  }
  int value = 0;
  for (auto _ : state) {
    const std::string& ticket = tickets[static_cast<std::size_t>(value) % tickets.size()];
    ++value;
    auto written = core->UpdateStatistics(ticket, {{"Kills", value}});
    benchmark::DoNotOptimize(written);
  }
  state.SetItemsProcessed(state.iterations());
  core.reset();
  std::filesystem::remove_all(dir);
}

// range(0): players on the board; range(1): the asking player's position in percent;
// range(2): 1 when every value is distinct.
void BM_LeaderboardAroundPlayer(benchmark::State& state) {
  Board& board = SharedBoard(static_cast<int>(state.range(0)),
                             state.range(2) != 0 ? kDistinctSpread : kTiedSpread);
  std::size_t position =
      (board.tickets.size() - 1) * static_cast<std::size_t>(state.range(1)) / 100;
  const std::string& ticket = board.tickets[position];
  for (auto _ : state) {
    auto around = board.core->GetLeaderboardAroundPlayer(ticket, "Kills", "", 50);
    benchmark::DoNotOptimize(around);
  }
}

void BM_LeaderboardTop(benchmark::State& state) {
  Board& board = SharedBoard(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto top = board.core->GetLeaderboard(board.tickets[0], "Kills", 0, 50);
    benchmark::DoNotOptimize(top);
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_LoginNewDevice, memory, false);
BENCHMARK_CAPTURE(BM_LoginNewDevice, file, true);
BENCHMARK_CAPTURE(BM_LoginReturningDevice, memory, false);
BENCHMARK_CAPTURE(BM_LoginReturningDevice, file, true);
BENCHMARK_CAPTURE(BM_LoginPostgres, new_device, false);
BENCHMARK_CAPTURE(BM_LoginPostgres, returning_device, true);
BENCHMARK(BM_StatisticWrite)->Arg(100000);
BENCHMARK(BM_StatisticWriteOnFile);
BENCHMARK(BM_LeaderboardAroundPlayer)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 50, 100}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeaderboardTop)->Arg(100000)->Unit(benchmark::kMicrosecond);
