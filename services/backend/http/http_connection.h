#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/backend/http/http_request_parser.h"

struct ssl_st;
struct ssl_ctx_st;

namespace dustup::services::backend::http {

using HttpClock = std::chrono::steady_clock;

// One accepted socket, plain or TLS, always non-blocking: what it has received and not yet
// parsed, what waits to go out, and where its current request stands. The event loop
// decides what to do; this only moves bytes and keeps the times the timeouts are read from.
class HttpConnection {
 public:
  enum class Io { Progress, Blocked, Closed };

  // Takes the socket. With `tls`, the TLS handshake is made before the first request.
  HttpConnection(std::uint64_t id, int fd, ssl_ctx_st* tls, HttpLimits limits, HttpClock::time_point now);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  std::uint64_t id() const { return id_; }
  int fd() const { return fd_; }
  bool usable() const { return fd_ >= 0 && (tls_ != nullptr || tls_context_ == nullptr); }

  // Moves the TLS handshake on; Progress once it is done (at once for a plain socket).
  Io Handshake();
  bool handshaken() const { return handshaken_; }
  // Reads what the socket holds into `input`, stopping at `cap` bytes held. `scratch` is
  // the loop's shared read buffer, so an idle connection holds no buffer of its own.
  Io ReadInto(std::string& scratch, std::size_t cap);
  // Reads and drops what arrives, while the connection lingers before it is closed.
  Io Discard(std::string& scratch);
  // Writes as much of `output` as the socket takes.
  Io Flush();
  // Sends our half of the close (TLS close_notify, then FIN) and keeps reading to drain
  // the peer, so a client still sending gets its answer instead of a reset.
  void ShutdownWrite();

  std::string input;
  std::string output;
  std::size_t output_sent = 0;  // bytes of `output` already on the wire
  HttpRequestParser parser;

  bool in_flight = false;       // a worker is answering this connection's request, or it is parked
  bool parked = false;          // its request waits for one of its address's to be answered
  std::optional<HttpRequest> parked_request;
  bool closing = false;         // close once what is queued is written
  bool lingering = false;       // our half is closed; waiting for the peer's
  bool refused = false;         // accepted over the bound only to be told so
  bool peer_closed = false;     // the client sent its FIN
  bool continue_sent = false;   // "100 Continue" went out for the current request
  int requests = 0;             // requests taken on this connection
  bool keep_after = true;       // the request in flight leaves the connection open
  int minor_version = 1;        // of the request in flight
  std::string address;          // the client's, as text; empty when the kernel did not say
  HttpClock::time_point accepted_at;
  HttpClock::time_point last_activity;  // idle since
  HttpClock::time_point last_write;     // last progress writing an answer
  HttpClock::time_point linger_until;
  std::optional<HttpClock::time_point> request_started;  // first byte of a request not yet read whole

  bool HasOutput() const { return output_sent < output.size(); }
  std::size_t PendingOutput() const { return output.size() - output_sent; }

 private:
  Io ReadSome(char* into, std::size_t room, std::size_t* got);
  Io TlsFailure(int result);

  std::uint64_t id_;
  int fd_;
  ssl_ctx_st* tls_context_;
  ssl_st* tls_ = nullptr;
  bool handshaken_;
};

}  // namespace dustup::services::backend::http
