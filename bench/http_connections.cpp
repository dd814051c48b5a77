// Device logins over HTTP through kept-alive connections while many more connections sit
// idle on the same server: 0, 1 000 and 10 000 idle, 8 and 64 busy. Beside each figure,
// the threads the server runs and the process's resident memory, which must not grow
// with the idle connections beyond their buffers.
//
// Everything the server runs (its event loop and its workers) is pinned to one core
// (DUSTUP_BENCH_SERVER_CPU, default 0); the clients run on the other cores, and the idle
// connections are held by a child process, so they count against the server alone.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bench/server_core.h"
#include "bench/temp_dir.h"
#include "services/backend/backend_core.h"
#include "services/backend/http/backend_http_server.h"

namespace {

using dustup::bench::AvoidServerCore;
using dustup::bench::PinnedToServerCore;
using dustup::bench::ServerCpu;
using dustup::bench::TempDir;

namespace backend = dustup::services::backend;

constexpr int kExistingAccounts = 10000;
constexpr int kServerThreads = 64;

int ThreadCount() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count;
}

double ResidentMib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// The store and the server, made once on the server's core.
struct Served {
  Served() {
    PinnedToServerCore pinned;
    backend::BackendOptions store;
    store.database_path = (dir.path / "backend.sqlite3").string();
    store.log = [](const std::string&) {};
    auto opened = backend::BackendCore::Open(store);
    if (!opened.ok()) return;
    core = std::move(opened).value();
    auto content = backend::TitleContentReader::Parse(nlohmann::json::parse(R"({"currencies": [
        {"Code": "CH", "DisplayName": "Silver", "InitialDeposit": 1000}]})"));
    if (!content.ok() || !core->ApplyContent(content.value()).ok()) return;
    for (int i = 0; i < kExistingAccounts; ++i) core->LoginWithDevice({"existing-" + std::to_string(i), true});
    backend::http::BackendHttpOptions options;
    options.port = 0;
    options.threads = kServerThreads;
    options.keep_alive_seconds = 3600;
    options.max_connections = 20000;
    options.log = [](const std::string&) {};
    const int before = ThreadCount();
    server = std::make_unique<backend::http::BackendHttpServer>(options);
    std::string problem;
    if (!server->Bind(&problem)) {
      std::fprintf(stderr, "bench: %s\n", problem.c_str());
      server.reset();
      return;
    }
    server->Start(*core);
    server_threads = ThreadCount() - before;
  }
  ~Served() { Release(); }

  // A child process opens `count` connections, asks each for /health once so it is a
  // kept-alive connection like a phone's between requests, and holds them until told.
  bool Hold(int count) {
    if (count == held) return true;
    Release();
    if (count == 0) return true;
    int ready[2];
    int control[2];
    if (::pipe(ready) != 0 || ::pipe(control) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      ::close(control[1]);
      HoldInChild(count, server->Port(), ready[1], control[0]);
    }
    ::close(ready[1]);
    ::close(control[0]);
    char word = 0;
    pollfd wait{ready[0], POLLIN, 0};
    const bool up = pid > 0 && ::poll(&wait, 1, 60000) == 1 && ::read(ready[0], &word, 1) == 1 && word == 'r';
    ::close(ready[0]);
    holder = pid;
    holder_control = control[1];
    held = up ? count : -1;
    return up;
  }

  [[noreturn]] static void HoldInChild(int count, std::uint16_t port, int ready, int control) {
    AvoidServerCore();
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    static const char kAsk[] = "GET /health HTTP/1.1\r\nHost: bench\r\n\r\n";
    char answer[512];
    bool all = true;
    for (int i = 0; i < count && all; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      all = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::send(fd, kAsk, sizeof kAsk - 1, 0) == static_cast<ssize_t>(sizeof kAsk - 1) &&
            ::recv(fd, answer, sizeof answer, 0) > 0;
    }
    const char word = all ? 'r' : 'x';
    [[maybe_unused]] auto wrote = ::write(ready, &word, 1);
    [[maybe_unused]] auto got = ::read(control, answer, 1);  // until the parent closes it
    ::_exit(0);
  }

  void Release() {
    if (holder <= 0) return;
    ::close(holder_control);
    int status = 0;
    ::waitpid(holder, &status, 0);
    holder = -1;
    held = 0;
    // The server sees the hang-ups on its next turns; give it a moment to close them all.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  TempDir dir;
  std::unique_ptr<backend::BackendCore> core;
  std::unique_ptr<backend::http::BackendHttpServer> server;
  int server_threads = 0;
  pid_t holder = -1;
  int holder_control = -1;
  int held = 0;
};

Served& TheServer() {
  static Served served;
  return served;
}

// Each benchmark thread is one phone's kept-alive connection, logging existing devices in.
void BM_LoginWhileIdleConnectionsAreHeld(benchmark::State& state) {
  Served& served = TheServer();
  if (!served.server) return state.SkipWithError("server not started");
  static std::mutex holding;
  bool held = false;
  {
    std::lock_guard<std::mutex> lock(holding);
    held = served.Hold(static_cast<int>(state.range(0)));
  }
  if (!held) return state.SkipWithError("the idle connections could not be opened");
  AvoidServerCore();
  httplib::Client client("127.0.0.1", served.server->Port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  std::int64_t n = state.thread_index() * 7919;
  std::int64_t failed = 0;
  for (auto _ : state) {
    nlohmann::json body{{"DeviceId", "existing-" + std::to_string(n++ % kExistingAccounts)}, {"CreateAccount", false}};
    auto answer = client.Post("/v1/login", body.dump(), "application/json");
    if (!answer || answer->status != 200) ++failed;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["failed"] = static_cast<double>(failed);
  if (state.thread_index() == 0) {
    state.counters["idle"] = static_cast<double>(served.held);
    state.counters["server_threads"] = served.server_threads;
    state.counters["rss_mib"] = ResidentMib();
  }
}

}  // namespace

BENCHMARK(BM_LoginWhileIdleConnectionsAreHeld)
    ->ArgName("idle")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Threads(8)
    ->Threads(64)
    ->UseRealTime();
