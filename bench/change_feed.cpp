// How long a statistic written through one server takes to show on another server's
// board when both share a store: from the write's acknowledgement to the first read of
// the other server's board that ranks it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/temp_dir.h"
#include "services/backend/backend_core.h"

namespace {

using dustup::bench::MakeTempDir;

using dustup::services::backend::BackendCore;
using dustup::services::backend::BackendOptions;
using Clock = std::chrono::steady_clock;

std::unique_ptr<BackendCore> OpenCore(const std::string& path, std::chrono::milliseconds poll) {
  BackendOptions options;
  options.database_path = path;
  options.session_secret = std::string(40, 'b');
  options.board_poll = poll;
  options.log = [](const std::string&) {};
  auto core = BackendCore::Open(options);
  return core.ok() ? std::move(core).value() : nullptr;
}

// Writes on a, reads on b until b ranks the value; the lags in milliseconds. Writes are
// spread at random over spread, so they fall at any phase of b's poll.
std::vector<double> Lags(BackendCore& a, BackendCore& b, const std::string& tag, int writes,
                         std::chrono::milliseconds spread) {
  auto writer = a.LoginWithDevice({"feed-writer-" + tag, true});
  auto reader = b.LoginWithDevice({"feed-reader-" + tag, true});
  std::vector<double> lags;
  if (!writer.ok() || !reader.ok()) return lags;
  std::mt19937 random(7);
  for (int i = 1; i <= writes; ++i) {
    if (!a.UpdateStatistics(writer->session_ticket, {{"FeedLag", i}}).ok()) continue;
    const auto written = Clock::now();
    const auto give_up = written + std::chrono::seconds(10);
    for (;;) {
      auto around = b.GetLeaderboardAroundPlayer(reader->session_ticket, "FeedLag",
                                                 writer->player_id, 1);
      if (around.ok() && !around->empty() && around->front().value == i) break;
      if (Clock::now() > give_up) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    lags.push_back(std::chrono::duration<double, std::milli>(Clock::now() - written).count());
    const auto spread_us = std::chrono::duration_cast<std::chrono::microseconds>(spread).count();
    std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(spread_us)));
  }
  return lags;
}

void Report(benchmark::State& state, std::vector<double> lags) {
  if (lags.empty()) {
    state.SkipWithError("no write was acknowledged");
    return;
  }
  std::sort(lags.begin(), lags.end());
  auto at = [&](double q) { return lags[static_cast<std::size_t>(q * static_cast<double>(lags.size() - 1))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = lags.back();
  state.counters["writes"] = static_cast<double>(lags.size());
}

// Two servers on one SQLite file, polling every state.range(0) ms; state.range(1) writes.
void BM_FeedLagSqlite(benchmark::State& state) {
  const std::filesystem::path dir = MakeTempDir();
  const std::chrono::milliseconds poll(state.range(0));
  {
    auto a = OpenCore((dir / "feed.sqlite3").string(), poll);
    auto b = OpenCore((dir / "feed.sqlite3").string(), poll);
    if (!a || !b) {
      state.SkipWithError("the SQLite store cannot be opened");
    } else {
      for (auto _ : state) Report(state, Lags(*a, *b, "sqlite", static_cast<int>(state.range(1)), poll));
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// Two servers on the PostgreSQL database DUSTUP_BENCH_POSTGRES names, woken by the
// commits' notifications, polling once a second besides.
void BM_FeedLagPostgres(benchmark::State& state) {
  const char* url = std::getenv("DUSTUP_BENCH_POSTGRES");
  if (url == nullptr || *url == '\0') {
    state.SkipWithError("set DUSTUP_BENCH_POSTGRES to a PostgreSQL URL");
    return;
  }
  auto a = OpenCore(url, std::chrono::milliseconds(1000));
  auto b = OpenCore(url, std::chrono::milliseconds(1000));
  if (!a || !b) {
    state.SkipWithError("the PostgreSQL store cannot be opened");
    return;
  }
  // Players of their own per run, so a database kept from an earlier run does not matter.
  const std::string tag = "pg-" + std::to_string(std::random_device()());
  for (auto _ : state) Report(state, Lags(*a, *b, tag, 300, std::chrono::milliseconds(20)));
}

}  // namespace

BENCHMARK(BM_FeedLagSqlite)->ArgNames({"poll_ms", "writes"})->Args({100, 300})->Args({1000, 60})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedLagPostgres)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
