#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "services/backend/backend_core.h"
#include "services/backend/http/api_router.h"

namespace httplib {
class Server;
}

namespace dustup::services::backend::http {

struct BackendHttpOptions {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 7780;  // 0: any free port (see Port())
  // Both set: HTTPS with this certificate chain and private key (PEM files).
  std::string certificate_file;
  std::string private_key_file;
  // Each open connection is served by one of these threads from its first request until
  // it closes, idle time between its requests included; connections beyond them wait for
  // a thread to come free.
  int threads = 8;
  // A client that sends nothing for this long is hung up on.
  int read_timeout_seconds = 5;
  // A kept-alive connection idle this long is closed and gives its thread back.
  int keep_alive_seconds = 2;
  // Requests answered on one connection before it is closed (the client reconnects).
  int requests_per_connection = 10000;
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
  BackendHttpOptions options_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<ApiRouter> router_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  std::atomic<bool> draining_{false};
};

}  // namespace dustup::services::backend::http
