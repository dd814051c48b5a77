// Logins per second on one core, as a phone sees them: through the HTTP client against a
// served backend, and through the in-process client against the same kind of store. The
// device login of an existing account and the registration of a new one are measured
// apart: a registration writes an account, a device, a wallet and a session.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/temp_dir.h"
#include "platform/backend_client/http_backend_client.h"
#include "services/backend/backend_core.h"
#include "services/backend/http/backend_http_server.h"
#include "wiring/in_process_backend_client.h"

namespace {

using dustup::bench::MakeTempDir;

namespace backend = dustup::services::backend;
namespace platform = dustup::platform;

constexpr int kExistingAccounts = 1000;

// A store file as the server keeps it, with the title's currencies and some accounts.
struct Store {
  Store() : dir(MakeTempDir()) {
    backend::BackendOptions options;
    options.database_path = (dir / "backend.sqlite3").string();
    options.log = [](const std::string&) {};
    auto opened = backend::BackendCore::Open(options);
    if (!opened.ok()) return;
    core = std::move(opened).value();
    auto content = backend::TitleContentReader::Parse(nlohmann::json::parse(R"({"currencies": [
        {"Code": "CH", "DisplayName": "Silver", "InitialDeposit": 1000},
        {"Code": "GD", "DisplayName": "Gold", "InitialDeposit": 20}]})"));
    if (!content.ok() || !core->ApplyContent(content.value()).ok()) core.reset();
    for (int i = 0; core && i < kExistingAccounts; ++i) core->LoginWithDevice({"existing-" + std::to_string(i), true});
  }
  ~Store() {
    core.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
  std::unique_ptr<backend::BackendCore> core;
};

// Sends one login and drains the inbox until its answer came, as a World's frames would.
bool LoginOnce(platform::BackendClient& client, dustup::engine::Inbox& inbox, const std::string& device,
               bool create) {
  std::atomic<int> answered{0};
  client.LoginWithDeviceId({"", device, create}, [&](const platform::LoginResult&) { answered = 1; },
                           [&](const platform::BackendError&) { answered = 2; });
  while (answered == 0) {
    inbox.Deliver();
    if (answered == 0) std::this_thread::yield();
  }
  return answered == 1;
}

void RunLogins(benchmark::State& state, platform::BackendClient& client, dustup::engine::Inbox& inbox,
               bool registrations) {
  std::int64_t n = 0;
  std::int64_t failed = 0;
  for (auto _ : state) {
    const std::string device = registrations ? "new-" + std::to_string(state.thread_index()) + "-" + std::to_string(n)
                                             : "existing-" + std::to_string(n % kExistingAccounts);
    if (!LoginOnce(client, inbox, device, registrations)) ++failed;
    ++n;
  }
  state.SetItemsProcessed(n);
  state.counters["failed"] = static_cast<double>(failed);
}

void BM_LoginEmbedded(benchmark::State& state) {
  Store store;
  if (!store.core) return state.SkipWithError("store not opened");
  dustup::engine::Inbox inbox;
  dustup::wiring::InProcessBackendClient client(*store.core, inbox, "dustup");
  RunLogins(state, client, inbox, state.range(0) != 0);
}

void BM_LoginOverHttp(benchmark::State& state) {
  Store store;
  if (!store.core) return state.SkipWithError("store not opened");
  backend::http::BackendHttpOptions options;
  options.port = 0;
  options.log = [](const std::string&) {};
  backend::http::BackendHttpServer server(options);
  std::string problem;
  if (!server.Bind(&problem)) return state.SkipWithError(problem.c_str());
  server.Start(*store.core);
  dustup::engine::Inbox inbox;
  platform::HttpBackendOptions client_options;
  client_options.port = server.Port();
  platform::HttpBackendClient client(client_options, inbox, "dustup");
  RunLogins(state, client, inbox, state.range(0) != 0);
}

// Arg 0: device login of an existing account; 1: registration of a new one.
BENCHMARK(BM_LoginEmbedded)->ArgName("new")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_LoginOverHttp)->ArgName("new")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
