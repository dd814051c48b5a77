#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "services/backend/backend_core.h"
#include "services/backend/http/api_router.h"
#include "services/backend/http/http_event_loop.h"

struct ssl_ctx_st;

namespace dustup::services::backend::http {

struct BackendHttpOptions {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 7780;  // 0: any free port (see Port())
  // Both set: HTTPS with this certificate chain and private key (PEM files).
  std::string certificate_file;
  std::string private_key_file;
  // Threads that run the handlers. Connections, idle or busy, are held apart from them by
  // one event-loop thread, so this bounds the requests answered at once, not the phones.
  int threads = 8;
  // A request begun and not received whole in this long (a client that stalls half-way,
  // or a TLS handshake that never ends), or an answer not read for this long, closes its
  // connection.
  std::chrono::milliseconds read_timeout{std::chrono::seconds(5)};
  // A kept-alive connection idle this long is closed. An idle connection costs a file
  // descriptor and a few hundred bytes, so a phone between requests keeps its connection.
  int keep_alive_seconds = 30;
  // Requests answered on one connection before it is closed (the client reconnects).
  int requests_per_connection = 10000;
  // Connections open at once; one more is answered 503 and closed (a TLS one is closed).
  std::size_t max_connections = 10000;
  // What one address may hold: open connections, and requests given to a worker (more wait
  // on their own connections). Phones behind one gateway share an address: 1 024 phones
  // may each keep a connection open, and 32 requests running at once is, at about
  // half a millisecond a request, some 60 000 requests a second from that address.
  std::size_t max_connections_per_address = 1024;
  std::size_t max_waiting_per_address = 32;
  // The request line and headers of one request; past it the answer is 431.
  std::size_t max_header_bytes = 16 * 1024;
  // How long the answer to a session's request id is kept, so that a phone retrying a
  // purchase or a fee after a lost answer is answered again instead of charged again; and
  // how many such answers at most.
  std::chrono::seconds remember_for{std::chrono::minutes(10)};
  std::size_t remember_at_most = 100000;
  LogSink log;
  // Extra fields for /health (players online, rooms open, ...).
  std::function<nlohmann::json()> health;
};

// Serves the backend's HTTP API over a core. Binding and serving are separate steps, so a
// server can say that its port is taken before anything else is opened.
class BackendHttpServer {
 public:
  explicit BackendHttpServer(BackendHttpOptions options);
  ~BackendHttpServer();
  BackendHttpServer(const BackendHttpServer&) = delete;
  BackendHttpServer& operator=(const BackendHttpServer&) = delete;

  // False with a reason when the port is taken or the certificate cannot be read.
  bool Bind(std::string* problem);
  // Serves the core's routes on a thread of its own until Stop.
  void Start(BackendCore& core);
  // From now on every new request is answered ServiceUnavailable; those already running
  // finish. A phone on a kept-alive connection learns at once that the server is going.
  void Drain();
  // Drains, stops taking connections, and returns once the requests in flight are answered.
  void Stop();
  std::uint16_t Port() const { return port_; }
  bool Secure() const;

 private:
  struct TlsContextFree {
    void operator()(ssl_ctx_st* context) const;
  };
  HttpAnswer Serve(HttpRequest& request);
  bool MakeTlsContext(std::string* problem);
  bool Listen(std::string* problem);

  BackendHttpOptions options_;
  std::unique_ptr<ssl_ctx_st, TlsContextFree> tls_;
  std::unique_ptr<ApiRouter> router_;
  std::unique_ptr<HttpEventLoop> loop_;
  std::thread thread_;
  int listener_ = -1;  // bound, until the loop takes it
  std::uint16_t port_ = 0;
  std::atomic<bool> draining_{false};
};

}  // namespace dustup::services::backend::http
