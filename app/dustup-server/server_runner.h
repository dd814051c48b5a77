#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace dustup::server {

// Every setting has a flag of the same name, and may stand in a config file as well
// (--config FILE, "name = value" lines).
struct ServerSettings {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 7770;    // the relay on UDP, and the backend's HTTP API on TCP
  std::uint16_t http_port = 0;  // the HTTP API elsewhere; 0: the same number as port
  std::uint16_t chat_port = 0;  // the public chat on UDP; 0: the number after port
  std::string game_version = "1.0";
  std::string database;  // the backend store; empty: the backend's default
  std::string tls_certificate;  // both set: the backend's API over HTTPS
  std::string tls_key;
  // Threads that run the HTTP handlers; the connections themselves, idle or busy, are held
  // by one event-loop thread beside them.
  int http_threads = 64;
  // A kept-alive HTTP connection idle this long is closed. An idle one costs a file
  // descriptor and a small buffer, not a thread, so a phone keeps it between requests.
  int http_keep_alive_seconds = 30;
  int http_requests_per_connection = 10000;
  // HTTP connections open at once; past it a phone is answered 503 and closed.
  std::size_t http_max_connections = 10000;
  // What one address may hold: connections, and requests run at once (more wait on their
  // connections). Phones behind one gateway share an address: far above one phone's needs.
  std::size_t http_max_connections_per_address = 1024;
  std::size_t http_max_waiting_per_address = 32;
  // How long a session's answer is kept under its Request-Id, so a retried purchase or fee
  // is answered again and not carried out twice.
  int http_request_memory_seconds = 600;
  // How often the relay reloads the list of banned players from the store, besides being
  // told of each ban made through this server.
  int ban_refresh_seconds = 5;
  // What the log says: "debug" every request too, "info" logins, rooms, matches, bans and
  // refusals, "warning" only refusals and failures; start and stop always.
  std::string log_level = "info";
  bool quiet = false;  // the same as log_level "warning"
  // Off only for a development server: phones may then change their wallets as they ask.
  // DUSTUP_ECONOMY_CHECKS=off turns them off as well.
  bool economy_checks = true;
  // Off only for a development server: the relay and the chat speak in clear, and the
  // backend issues no session keys.
  bool sealing = true;
  // How long a match prize waits for the relay's word on its match.
  int match_report_wait_ms = 5000;
  // Prize claims that may wait so at once, per player and in all (each holds an HTTP
  // worker while it waits); one more is refused at once.
  std::size_t match_claims_waiting_per_player = 2;
  std::size_t match_claims_waiting = 16;
  // The relay's network side: hosts sharing the UDP port, phones held in all and per host,
  // what one address may hold waiting for admission, socket buffers, what may wait to go
  // out to one phone.
  int relay_workers = 8;
  std::size_t relay_max_peers = 20000;
  std::size_t relay_peers_per_host = 3800;
  std::size_t relay_pending_per_address = 16;
  // Connections waiting for admission in all; one more takes the longest-waiting one's place.
  std::size_t relay_pending_in_all = 4096;
  int relay_receive_buffer_kib = 8192;
  int relay_send_buffer_kib = 4096;
  std::size_t relay_queue_kib = 512;
  // The chat: what one address may hold waiting to say hello, and one sender's share of a
  // channel's kept messages and of its messages in a second.
  std::size_t chat_waiting_per_address = 16;
  std::size_t chat_history_per_sender = 5;
  std::size_t chat_messages_per_sender_per_second = 3;
};

// Binds both ports (before any store is opened, so a port in use leaves nothing behind),
// opens the backend, serves the backend over HTTP and the relay over ENet, and waits for
// SIGINT or SIGTERM; then finishes the requests in flight and stops. Returns the exit code.
int RunServer(const ServerSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace dustup::server
