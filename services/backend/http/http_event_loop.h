#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/backend/backend_options.h"
#include "services/backend/http/http_connection.h"
#include "services/backend/http/http_request_parser.h"
#include "services/backend/http/http_worker_pool.h"
#include "services/backend/http/refusal_log.h"

namespace dustup::services::backend::http {

// What a handler answers; the body is JSON.
struct HttpAnswer {
  int status = 200;
  std::string body;
  bool close = false;  // the connection is closed after this answer
};

struct HttpLoopOptions {
  HttpLimits limits;
  // A request begun and not received whole in this long, or an answer the client does not
  // read for this long, closes the connection.
  std::chrono::milliseconds read_timeout{5000};
  // A kept-alive connection with nothing to do is closed after this.
  std::chrono::milliseconds idle_timeout{30000};
  int requests_per_connection = 10000;
  // Connections past this are told 503 and closed.
  std::size_t max_connections = 10000;
  // Connections one address may hold open, so that one client cannot take every place;
  // many phones behind one gateway share an address, so this is far above one phone's.
  std::size_t max_connections_per_address = 1024;
  // Requests of one address waiting for a worker or being answered. One more waits on its
  // own connection, held by no worker, until one of that address's is answered, so one
  // address cannot hold every worker and the others' requests go first.
  std::size_t max_waiting_per_address = 32;
  int worker_threads = 8;
  LogSink log;
  // Set: refusals are told through it, a few lines per address.
  std::shared_ptr<RefusalLog> refusals;
};

// One thread that holds every connection in one epoll set: it accepts, reads, parses and
// writes without ever blocking, and hands each whole request to a worker thread, so an
// idle kept-alive connection costs a descriptor and a few bytes, never a thread. A
// connection's requests are answered one after another, which keeps pipelined answers in
// order; what a connection has not read yet stays in the kernel once a request's worth is
// waiting, and an answer the client reads slowly waits in that connection's own buffer.
class HttpEventLoop {
 public:
  using Handler = std::function<HttpAnswer(HttpRequest&)>;

  HttpEventLoop(HttpLoopOptions options, Handler handler);
  ~HttpEventLoop();
  HttpEventLoop(const HttpEventLoop&) = delete;
  HttpEventLoop& operator=(const HttpEventLoop&) = delete;

  // Takes the bound, listening socket; `tls` (not taken) makes every connection HTTPS.
  bool Open(int listener, ssl_ctx_st* tls, std::string* problem);
  // Serves until Stop, then answers what is in flight (for a bounded time) and closes all.
  void Run();
  // Every request from now on is answered ServiceUnavailable and its connection closed.
  void Drain() { draining_ = true; }
  // From any thread: Run stops taking connections and returns once in-flight requests
  // are answered.
  void Stop();

 private:
  struct Completion {
    std::uint64_t id;
    HttpAnswer answer;
  };

  void Accept(HttpClock::time_point now);
  bool Shed();
  void Adopt(int fd, std::string address, HttpClock::time_point now);
  // What the bounds say of one more connection: empty when it may come in.
  std::string OverBound(const std::string& address) const;
  void Forget(const HttpConnection& connection);
  void Pump(HttpConnection& connection, HttpClock::time_point now);
  void Read(HttpConnection& connection, HttpClock::time_point now);
  void Advance(HttpConnection& connection, HttpClock::time_point now);
  void Dispatch(HttpConnection& connection, HttpRequest request);
  void Post(HttpConnection& connection, HttpRequest request);
  // One of the address's requests was answered: its longest-parked request goes to a worker.
  void Unpark(const std::string& address);
  bool Write(HttpConnection& connection, HttpClock::time_point now);
  void Finish(HttpConnection& connection, HttpClock::time_point now);
  void Queue(HttpConnection& connection, const HttpAnswer& answer, HttpClock::time_point now);
  void Refuse(HttpConnection& connection, int status, const std::string& message,
              HttpClock::time_point now);
  void Close(std::uint64_t id);
  void TakeCompletions(HttpClock::time_point now);
  void Scan(HttpClock::time_point now);
  enum class Expiry { Alive, Closed, Stalled };
  Expiry Expired(const HttpConnection& connection, HttpClock::time_point now) const;
  void BeginStop(HttpClock::time_point now);
  bool Quiet() const;
  void Complete(std::uint64_t id, HttpAnswer answer);
  void Log(const std::string& line) const;
  void LogRefusal(const std::string& address, const std::string& line) const;

  // What one address holds: connections counted against the bound, requests in flight.
  struct AddressLoad {
    std::size_t connections = 0;
    std::size_t waiting = 0;
  };

  HttpLoopOptions options_;
  Handler handler_;
  HttpWorkerPool pool_;
  int epoll_ = -1;
  int wake_ = -1;
  int listener_ = -1;
  int spare_ = -1;  // kept open to be given up when descriptors run out
  ssl_ctx_st* tls_ = nullptr;
  std::string scratch_;
  std::unordered_map<std::uint64_t, std::unique_ptr<HttpConnection>> connections_;
  std::unordered_map<std::string, AddressLoad> addresses_;
  std::unordered_map<std::string, std::deque<std::uint64_t>> parked_;  // by address, oldest first
  std::uint64_t next_id_ = 2;
  std::size_t open_ = 0;     // connections counted against the bound
  std::size_t refused_ = 0;  // connections being told the server is full
  bool listening_paused_ = false;
  bool stopping_ = false;
  HttpClock::time_point stop_deadline_;
  HttpClock::time_point last_shed_log_;
  std::atomic<bool> draining_{false};
  std::atomic<bool> stop_requested_{false};
  std::mutex completions_mutex_;
  std::vector<Completion> completions_;
};

}  // namespace dustup::services::backend::http
