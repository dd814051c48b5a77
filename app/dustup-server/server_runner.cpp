#include "app/dustup-server/server_runner.h"

#include <signal.h>

#include <memory>
#include <mutex>
#include <ostream>

#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"
#include "services/relay/relay_server.h"

namespace dustup::server {
namespace {

namespace backend = services::backend;
namespace relay = services::relay;

// Both stop signals are taken synchronously by the main thread (sigwait), so no handler
// runs at an arbitrary moment; they must be blocked before any thread starts.
sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

std::unique_ptr<backend::BackendCore> OpenBackend(const ServerSettings& settings,
                                                  const relay::LogSink& log, std::ostream& err) {
  backend::BackendOptions options = backend::BackendOptions::FromEnvironment();
  if (!settings.database.empty()) options.database_path = settings.database;
  options.log = log;
  auto opened = backend::BackendCore::Open(options);
  if (!opened.ok()) {
    err << "dustup-server: cannot open the backend store " << options.database_path << ": "
        << backend::DescribeError(opened.error()) << '\n';
    return nullptr;
  }
  return std::move(opened).value();
}

}  // namespace

int RunServer(const ServerSettings& settings, std::ostream& out, std::ostream& err) {
  sigset_t stop_signals = BlockStopSignals();
  auto log_mutex = std::make_shared<std::mutex>();
  relay::LogSink log = [&err, log_mutex](const std::string& line) {
    std::lock_guard<std::mutex> lock(*log_mutex);
    err << line << '\n';
  };
  std::unique_ptr<backend::BackendCore> backend_core = OpenBackend(settings, log, err);
  if (!backend_core) return 1;

  relay::RelayOptions relay_options;
  relay_options.game_version = settings.game_version;
  relay_options.log = log;
  backend::BackendCore* tokens = backend_core.get();
  relay::RelayCore relay_core(relay_options, [tokens](const std::string& user, const std::string& token) {
    return tokens->VerifyRealtimeToken(user, token);
  });
  relay::RelayServer server(relay_core, {settings.bind, settings.port, 1024, 2, log});
  if (!server.Start()) return 1;
  out << "dustup-server: relay listening on " << settings.bind << ":" << server.Port()
      << " (UDP, game version " << settings.game_version << "), backend store ready" << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
  out << "dustup-server: " << (received == SIGINT ? "SIGINT" : "SIGTERM") << ", stopping" << std::endl;
  server.Stop();
  out << "dustup-server: stopped" << std::endl;
  return 0;
}

}  // namespace dustup::server
