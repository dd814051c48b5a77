#include <CLI/CLI.hpp>

#include <iostream>
#include <set>
#include <string>

#include "app/dustup-server/config_check.h"
#include "app/dustup-server/server_runner.h"
#include "services/log/exit_codes.h"

// dustup-server [--config FILE] [--bind ADDRESS] [--port PORT] [--http-port PORT] ...
int main(int argc, char** argv) {
  CLI::App app{"Dustup's services on the network: the backend over HTTP and the realtime "
               "relay over UDP, in one process."};
  app.footer(dustup::app::ExitCodeRule());
  dustup::server::ServerSettings settings;
  CLI::Option* config = app.set_config("--config", "", "a file of settings, one \"name = value\" a line, named as the flags (default: none)");
  app.add_option("--bind", settings.bind, "the address to listen on (default: loopback)")->capture_default_str();
  app.add_option("--port", settings.port, "the port of both services: the relay on UDP, the backend on TCP")->check(CLI::Range(1, 65535))->capture_default_str();
  app.add_option("--http-port", settings.http_port,
                 "the TCP port of the backend's HTTP API (default: the same number as --port)")
      ->check(CLI::Range(1, 65535));
  app.add_option("--chat-port", settings.chat_port,
                 "the UDP port of the public chat (default: the number after --port)")
      ->check(CLI::Range(1, 65535));
  app.add_option("--game-version", settings.game_version, "the only game version admitted")->capture_default_str();
  app.add_option("--db", settings.database, "the backend store (default: DUSTUP_BACKEND_DB or the data folder)");
  app.add_option("--tls-cert", settings.tls_certificate, "a PEM certificate chain: serve the API over HTTPS (default: none, plain HTTP)");
  app.add_option("--tls-key", settings.tls_key, "the PEM private key of --tls-cert");
  app.add_option("--http-threads", settings.http_threads, "threads running HTTP requests (connections are held apart from them)")
      ->check(CLI::Range(1, 256))->capture_default_str();
  app.add_option("--http-keep-alive-seconds", settings.http_keep_alive_seconds,
                 "an idle kept-alive HTTP connection is closed after this")
      ->check(CLI::Range(1, 3600))->capture_default_str();
  app.add_option("--http-requests-per-connection", settings.http_requests_per_connection,
                 "requests answered on one HTTP connection before it is closed")
      ->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--http-max-connections", settings.http_max_connections,
                 "HTTP connections open at once; past it a phone is told the server is full")
      ->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--http-max-connections-per-address", settings.http_max_connections_per_address,
                 "HTTP connections one address may hold open (phones behind one gateway share one)")
      ->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--http-max-waiting-per-address", settings.http_max_waiting_per_address,
                 "HTTP requests of one address run at once; more wait on their own connections, holding no thread")
      ->check(CLI::Range(1, 100000))->capture_default_str();
  app.add_option("--http-request-memory-seconds", settings.http_request_memory_seconds,
                 "how long a session's answer is kept under its Request-Id, so a retry is not carried out twice")
      ->check(CLI::Range(1, 86400))->capture_default_str();
  app.add_option("--ban-refresh-seconds", settings.ban_refresh_seconds,
                 "how often the relay reloads the banned players")
      ->check(CLI::Range(1, 3600))->capture_default_str();
  app.add_flag("!--no-economy-checks", settings.economy_checks,
               "development only: take every currency change as the phone asks (also DUSTUP_ECONOMY_CHECKS=off)");
  app.add_flag("!--no-sealing", settings.sealing,
               "development only: the relay and the chat speak in clear, tokens and chat included");
  app.add_option("--match-report-wait-ms", settings.match_report_wait_ms,
                 "how long a match prize waits for the relay's word of how the match ended")
      ->check(CLI::Range(0, 60000))->capture_default_str();
  app.add_option("--match-claims-waiting-per-player", settings.match_claims_waiting_per_player,
                 "prize claims of one player that may wait for the relay's word at once")
      ->check(CLI::Range(1, 1000))->capture_default_str();
  app.add_option("--match-claims-waiting", settings.match_claims_waiting,
                 "prize claims that may wait for the relay's word at once, in all (each holds an HTTP thread)")
      ->check(CLI::Range(1, 100000))->capture_default_str();
  app.add_option("--relay-workers", settings.relay_workers,
                 "ENet hosts sharing the relay's UDP port, each served by a thread")
      ->check(CLI::Range(1, 64))->capture_default_str();
  app.add_option("--relay-max-peers", settings.relay_max_peers,
                 "phones the relay holds in all; past it a phone is told the relay is full")
      ->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--relay-peers-per-host", settings.relay_peers_per_host,
                 "phones one relay host holds (at most 3839, safely under ENet's ceiling of 4095 a host)")
      ->check(CLI::Range(1, 3839))->capture_default_str();
  app.add_option("--relay-pending-per-address", settings.relay_pending_per_address,
                 "connections from one address that may wait for admission at once")
      ->check(CLI::Range(1, 100000))->capture_default_str();
  app.add_option("--relay-pending-in-all", settings.relay_pending_in_all,
                 "connections waiting for admission in all; one more takes the place of the one waiting longest")
      ->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--relay-receive-buffer-kib", settings.relay_receive_buffer_kib,
                 "the receive buffer asked for each relay socket (the kernel may grant less)")
      ->check(CLI::Range(64, 1048576))->capture_default_str();
  app.add_option("--relay-send-buffer-kib", settings.relay_send_buffer_kib,
                 "the send buffer asked for each relay socket")
      ->check(CLI::Range(64, 1048576))->capture_default_str();
  app.add_option("--relay-queue-kib", settings.relay_queue_kib,
                 "what may wait unacknowledged for one phone; past it the phone is dropped")
      ->check(CLI::Range(16, 65536))->capture_default_str();
  app.add_option("--chat-waiting-per-address", settings.chat_waiting_per_address,
                 "chat connections of one address that may wait to say hello (each has 5 s)")
      ->check(CLI::Range(1, 100000))->capture_default_str();
  app.add_option("--chat-history-per-sender", settings.chat_history_per_sender,
                 "of a channel's kept messages, how many one sender may hold")
      ->check(CLI::Range(1, 1000))->capture_default_str();
  app.add_option("--chat-messages-per-sender-per-second", settings.chat_messages_per_sender_per_second,
                 "messages one sender may post in a channel in any second; past it the sender is cut off")
      ->check(CLI::Range(1, 1000))->capture_default_str();
  app.add_option("--log-level", settings.log_level,
                 "what the log says: debug (every request too), info (logins, rooms, matches, bans, refusals) or "
                 "warning (refusals and failures); start and stop always")
      ->check(CLI::IsMember({"debug", "info", "warning"}))
      ->capture_default_str();
  app.add_flag("--quiet", settings.quiet, "the same as --log-level warning");
  if (auto code = dustup::app::ParseOrExit(app, argc, argv, std::cout, std::cerr)) return *code;
  if (config->count() > 0) {
    // CLI11 would take a stray line or an unknown name without a word: the file is checked
    // as a whole, every fault named with its line, before anything starts.
    std::set<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
      if (option == config || option == app.get_help_ptr()) continue;
      for (const std::string& name : option->get_lnames()) names.insert(name);
    }
    const auto problems = dustup::server::ConfigFileProblems(config->as<std::string>(), names);
    for (const std::string& problem : problems) std::cerr << "dustup-server: " << problem << '\n';
    if (!problems.empty()) return dustup::app::kExitUsageError;
  }
  return dustup::server::RunServer(settings, std::cout, std::cerr);
}
