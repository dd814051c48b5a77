#include "app/dustup-server/server_runner.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

#include "protocol/backend/loopback.h"
#include "replay/headless_duel_replayer.h"
#include "services/backend/backend_core.h"
#include "services/backend/http/backend_http_server.h"
#include "services/chat/backend_chat_directory.h"
#include "services/chat/chat_server.h"
#include "services/enet/session_keyring.h"
#include "services/log/log_level.h"
#include "services/log/structured_log.h"
#include "services/relay/quiet_log.h"
#include "services/relay/relay_core.h"
#include "services/relay/relay_server.h"

namespace dustup::server {
namespace {

namespace backend = services::backend;
namespace relay = services::relay;
using services::StructuredLine;

// Both stop signals are taken synchronously by the main thread (sigwait), so no handler
// runs at an arbitrary moment; they must be blocked before any thread starts.
sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // A new thread inherits its creator's mask. One started before this call would still accept
  // these signals, and their default action ends the process without the orderly stop.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

std::unique_ptr<backend::BackendCore> OpenBackend(const ServerSettings& settings,
                                                  const relay::LogSink& log, std::ostream& err) {
  backend::BackendOptions options = backend::BackendOptions::FromEnvironment();
  if (!settings.database.empty()) options.database_path = settings.database;
  options.log = log;
  options.issue_session_keys = settings.sealing;
  // The matches this server's relay carries are settled by this server alone: named by its
  // host and relay port, which stay the same across its restarts and differ between the
  // servers sharing a store.
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  options.carrier = std::string(host) + ":" + std::to_string(settings.port);
  auto opened = backend::BackendCore::Open(options);
  if (!opened.ok()) {
    err << "dustup-server: " << opened.error().message << '\n';
    return nullptr;
  }
  return std::move(opened).value();
}

// Keeps the relay's list of banned players in step with the store: once now, then every
// period, on a thread of its own, so the relay never reads the store under any of its locks.
class BanRefresher {
 public:
  BanRefresher(backend::BackendCore& core, relay::RelayCore& relay, std::chrono::seconds period)
      : core_(core), relay_(relay), period_(period) {
    // The first read runs on the caller's thread, so a readable store's bans are with the relay
    // before the constructor returns.
    Refresh();
    thread_ = std::thread([this] { Run(); });
  }
  ~BanRefresher() {
    {
      // Setting stop_ under the mutex keeps it from slipping in between Run's check and its wait,
      // which would lose the wake-up and hold the join for up to a whole period.
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void Refresh() {
    auto banned = core_.BannedPlayers();
    // A failed read leaves the relay with the bans it had; replacing them with an empty set would
    // lift them all.
    if (banned.ok()) relay_.ReplaceBans(std::set<std::string>(banned->begin(), banned->end()));
  }
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for gives false when the period runs out with stop_ unset, the cue to refresh, and true
    // once stop_ is set.
    while (!wake_.wait_for(lock, period_, [this] { return stop_; })) {
      // Released while the store is read, so the destructor can set stop_ meanwhile; the next
      // wait_for tests it before sleeping and returns at once.
      lock.unlock();
      Refresh();
      lock.lock();
    }
  }

  backend::BackendCore& core_;
  relay::RelayCore& relay_;
  std::chrono::seconds period_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// The keys the relay and the chat seal with, from the backend once it is open; until then
// there are none and nobody is admitted.
services::enet::SessionKeyring Keyring(const ServerSettings& settings, std::atomic<backend::BackendCore*>& tokens) {
  services::enet::SessionKeyring keyring;
  if (!settings.sealing) return keyring;
  keyring.key_of = [&tokens](const protocol::sealing::KeyId& id) -> std::optional<protocol::sealing::KeyBytes> {
    backend::BackendCore* core = tokens.load();
    if (core == nullptr) return std::nullopt;
    return core->SessionKeyOf(id);
  };
  keyring.id_of = [&tokens](std::string_view token) -> std::optional<protocol::sealing::KeyId> {
    backend::BackendCore* core = tokens.load();
    if (core == nullptr) return std::nullopt;
    return core->SessionKeyIdOf(token);
  };
  return keyring;
}

// The chat's view of the backend before the backend is open: it admits nobody and names
// nobody until the real one is handed over, so the chat's port can be bound first.
class LateChatDirectory {
 public:
  void Set(services::chat::ChatDirectory directory) {
    std::lock_guard<std::mutex> lock(mutex_);
    directory_ = std::make_shared<const services::chat::ChatDirectory>(std::move(directory));
  }
  services::chat::ChatDirectory Forwarding(const std::shared_ptr<LateChatDirectory>& self) const {
    return {[self](const std::string& player, const std::string& token) {
              auto d = self->Current();
              return d != nullptr && d->verify(player, token);
            },
            [self](const std::string& player) {
              auto d = self->Current();
              return d != nullptr ? d->display_name(player) : std::string();
            }};
  }

 private:
  std::shared_ptr<const services::chat::ChatDirectory> Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return directory_;
  }
  mutable std::mutex mutex_;
  std::shared_ptr<const services::chat::ChatDirectory> directory_;
};

relay::RelayNetworkOptions RelayNetwork(const ServerSettings& settings) {
  relay::RelayNetworkOptions network;
  network.workers = settings.relay_workers;
  network.peers_per_worker = settings.relay_peers_per_host;
  network.pending_per_address = settings.relay_pending_per_address;
  network.pending_in_all = settings.relay_pending_in_all;
  network.receive_buffer_bytes = settings.relay_receive_buffer_kib * 1024;
  network.send_buffer_bytes = settings.relay_send_buffer_kib * 1024;
  network.max_queued_bytes = settings.relay_queue_kib * 1024;
  return network;
}

}  // namespace

int RunServer(const ServerSettings& settings, std::ostream& out, std::ostream& err) {
  sigset_t stop_signals = BlockStopSignals();
  auto log_mutex = std::make_shared<std::mutex>();
  const services::LogLevel level =
      settings.quiet ? services::LogLevel::Warning
                     : services::ParseLogLevel(settings.log_level).value_or(services::LogLevel::Info);
  relay::LogSink log = [&err, log_mutex, level](const std::string& line) {
    if (!services::Written(line, level)) return;
    std::lock_guard<std::mutex> lock(*log_mutex);
    err << line << '\n';
  };
  const relay::LogSink& request_log = log;

  backend::http::BackendHttpOptions http_options;
  http_options.bind = settings.bind;
  http_options.port = settings.http_port != 0 ? settings.http_port : settings.port;
  http_options.certificate_file = settings.tls_certificate;
  http_options.private_key_file = settings.tls_key;
  http_options.threads = settings.http_threads;
  http_options.keep_alive_seconds = settings.http_keep_alive_seconds;
  http_options.requests_per_connection = settings.http_requests_per_connection;
  http_options.max_connections = settings.http_max_connections;
  http_options.max_connections_per_address = settings.http_max_connections_per_address;
  http_options.max_waiting_per_address = settings.http_max_waiting_per_address;
  http_options.remember_for = std::chrono::seconds(settings.http_request_memory_seconds);
  http_options.log = request_log;
  backend::http::BackendHttpServer http(http_options);
  std::string problem;
  if (!http.Bind(&problem)) {
    err << "dustup-server: cannot serve the backend: " << problem << '\n';
    return 1;
  }

  // The relay is up before the store, so a taken UDP port also stops us before any file
  // is made; until the backend is open it admits nobody.
  std::atomic<backend::BackendCore*> tokens{nullptr};
  relay::RelayOptions relay_options;
  relay_options.game_version = settings.game_version;
  relay_options.log = relay::QuietWhenAsked(log);
  // Every phone the network side holds may be admitted, and each pair may hold a room.
  relay_options.limits.max_connections = settings.relay_max_peers;
  relay_options.limits.max_rooms = std::max(relay_options.limits.max_rooms, settings.relay_max_peers / 2);
  // The relay tells the backend how each match it carries ends, so prizes follow the
  // match and not what a phone claims.
  relay_options.match_report = [&tokens](const relay::MatchReport& report) {
    if (backend::BackendCore* core = tokens.load()) core->RecordMatch(report);
  };
  // Its referee judges each match on the backend's own figures for the two players.
  relay_options.match_terms = [&tokens](const std::vector<std::string>& players,
                                        const std::map<std::string, std::string>& properties) {
    backend::BackendCore* core = tokens.load();
    return core != nullptr ? core->MatchTermsFor(players, properties) : std::nullopt;
  };
  relay::RelayCore relay_core(relay_options, [&tokens](const std::string& user, const std::string& token) {
    backend::BackendCore* core = tokens.load();
    return core != nullptr && core->VerifyRealtimeSignature(user, token);
  });
  relay::RelayServer relay_server(
      relay_core, {settings.bind, settings.port, settings.relay_max_peers, 2, log, Keyring(settings, tokens)},
      RelayNetwork(settings));
  if (!relay_server.Start()) {
    err << "dustup-server: cannot serve the relay: UDP port " << settings.port << " on "
        << settings.bind << " is already in use or cannot be bound\n";
    return 1;
  }

  // The chat's port too is bound before the store opens.
  services::chat::ChatOptions chat_options;
  chat_options.log = log;
  chat_options.waiting_for_hello_per_address = settings.chat_waiting_per_address;
  chat_options.history_per_sender = settings.chat_history_per_sender;
  chat_options.channel_messages_per_sender_per_second = settings.chat_messages_per_sender_per_second;
  const std::uint16_t chat_port =
      settings.chat_port != 0 ? settings.chat_port : static_cast<std::uint16_t>(settings.port % 65535 + 1);
  auto chat_directory = std::make_shared<LateChatDirectory>();
  services::chat::ChatServerOptions chat_server_options;
  chat_server_options.bind = settings.bind;
  chat_server_options.port = chat_port;
  chat_server_options.keyring = Keyring(settings, tokens);
  services::chat::ChatServer chat_server(chat_options, chat_directory->Forwarding(chat_directory),
                                         chat_server_options);
  if (!chat_server.Start()) {
    err << "dustup-server: cannot serve the chat: UDP port " << chat_port << " on " << settings.bind
        << " is already in use or cannot be bound\n";
    return 1;
  }

  std::unique_ptr<backend::BackendCore> backend_core = OpenBackend(settings, log, err);
  if (!backend_core) return 1;
  chat_directory->Set(services::chat::ChatDirectoryFor(*backend_core));
  backend_core->SetBanListener(
      [&relay_core](const std::string& player, bool banned) { relay_core.SetBanned(player, banned); });
  backend::EconomyOptions economy;
  const char* checks = std::getenv("DUSTUP_ECONOMY_CHECKS");
  economy.checks = settings.economy_checks && !(checks != nullptr && std::string(checks) == "off");
  economy.match_report_wait = std::chrono::milliseconds(std::max(0, settings.match_report_wait_ms));
  // A server shared by players counts what its referee decided; a phone cannot write it.
  economy.server_counts_statistics = economy.checks;
  backend_core->SetEconomy(economy);
  // No relay carries a computer match: its prize is paid from the server's own replay.
  backend_core->SetDuelReplayer(std::make_shared<replay::HeadlessDuelReplayer>(*backend_core));
  // Gold packs need a payment provider's word on their receipts; none is built in.
  out << "dustup-server: no payment provider is configured; gold packs are refused" << std::endl;
  backend_core->SetPrizeClaimWaits({settings.match_claims_waiting_per_player, settings.match_claims_waiting});
  if (!economy.checks) {
    out << "dustup-server: economy checks are OFF; phones may change their wallets as they ask "
           "(development only)" << std::endl;
  }
  tokens.store(backend_core.get());
  auto refresher = std::make_unique<BanRefresher>(
      *backend_core, relay_core, std::chrono::seconds(std::max(1, settings.ban_refresh_seconds)));

  http.Start(*backend_core);
  const std::string scheme = http.Secure() ? "https" : "http";
  log(StructuredLine("start", {{"http", settings.bind + ":" + std::to_string(http.Port())},
                               {"relay", settings.bind + ":" + std::to_string(relay_server.Port())},
                               {"game_version", settings.game_version},
                               {"sealed", settings.sealing ? "yes" : "no"}}));
  out << "dustup-server: backend listening on " << scheme << "://" << settings.bind << ":"
      << http.Port() << ", relay listening on " << settings.bind << ":" << relay_server.Port()
      << " (UDP, game version " << settings.game_version << "), chat on " << settings.bind << ":"
      << chat_server.Port() << " (UDP)" << std::endl;
  if (!settings.sealing) {
    out << "dustup-server: sealing is OFF; the relay's and the chat's traffic, tokens and chat lines "
           "included, travel in clear (development only)" << std::endl;
  }
  if (!http.Secure() && !protocol::backend::IsLoopbackHost(settings.bind)) {
    out << "dustup-server: no --tls-cert: on " << settings.bind
        << " logins, session tickets, realtime tokens and session keys travel in clear; give "
           "--tls-cert FILE --tls-key FILE (a PEM certificate chain and its private key) to serve HTTPS"
        << std::endl;
  }

  int received = 0;
  sigwait(&stop_signals, &received);
  const char* signal_name = received == SIGINT ? "SIGINT" : "SIGTERM";
  out << "dustup-server: " << signal_name << ", finishing the requests in flight" << std::endl;
  log(StructuredLine("stopping", {{"signal", signal_name}}));
  // New requests are refused from here on; the relay says goodbye to every phone; then
  // the requests already running finish before the store closes.
  http.Drain();
  backend_core->StopCarrying();
  relay_server.Stop();
  backend_core->SettleMatches(false);  // the fees of the matches cut short go back now
  chat_server.Stop();
  http.Stop();
  refresher.reset();
  backend_core->SetBanListener(nullptr);
  log(StructuredLine("stop", {}));
  out << "dustup-server: stopped" << std::endl;
  return 0;
}

}  // namespace dustup::server
