#include "services/backend/http/http_event_loop.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "protocol/backend/http_api.h"
#include "services/backend/result.h"
#include "services/log/structured_log.h"

namespace dustup::services::backend::http {
namespace {

namespace wire = protocol::backend::http;

// These two share the epoll data field with connection ids, so `next_id_` must never hand out 0 or
// 1.
constexpr std::uint64_t kListenerId = 0;
constexpr std::uint64_t kWakeId = 1;
constexpr int kEventsPerWait = 256;
constexpr std::size_t kScratchBytes = 64 * 1024;
// Past this much unsent answer, a connection's next request waits until the client reads.
constexpr std::size_t kOutputHighWater = 64 * 1024;
// Connections accepted past the bound only to be told so; past this they are just closed.
constexpr std::size_t kMaxRefusing = 256;
// How long a closed connection keeps draining what the client still sends.
constexpr std::chrono::seconds kLinger{2};
// How long Stop waits for requests in flight.
constexpr std::chrono::seconds kStopWait{10};

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // Other codes take the phrase of their range: 204 reads "OK", 422 "Bad Request" and 502
    // "Internal Server Error".
    default: return status < 300 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
  }
}

// The client's address as text: the key of its bounds and what its refusals name.
std::string AddressText(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
  }
  return text;
}

std::chrono::milliseconds Tick(const HttpLoopOptions& options) {
  // A quarter of the shorter timeout, held between 10 and 100 ms, so a timeout is noticed soon
  // after it passes: 5 s would give 1250 ms and becomes 100, while 1 ms becomes 10.
  const auto shortest = std::min(options.read_timeout, options.idle_timeout);
  return std::clamp(shortest / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(100));
}

}  // namespace

HttpEventLoop::HttpEventLoop(HttpLoopOptions options, Handler handler)
    : options_(std::move(options)),
      handler_(std::move(handler)),
      pool_(options_.worker_threads),
      scratch_(kScratchBytes, '\0') {}

HttpEventLoop::~HttpEventLoop() {
  // The workers end first, because until then Complete may still use the completion list and
  // `wake_`.
  pool_.Stop();
  connections_.clear();
  for (int fd : {epoll_, wake_, listener_, spare_}) {
    if (fd >= 0) ::close(fd);
  }
}

void HttpEventLoop::Log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

void HttpEventLoop::LogRefusal(const std::string& address, const std::string& line) const {
  if (options_.refusals) {
    options_.refusals->Refused(address, line);
  } else {
    Log(line);
  }
}

bool HttpEventLoop::Open(int listener, ssl_ctx_st* tls, std::string* problem) {
  // The listener belongs to the loop from here, even when Open returns false; the destructor
  // closes it.
  listener_ = listener;
  tls_ = tls;
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // A failure here does not stop the server: Shed checks whether it has a spare.
  spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (epoll_ < 0 || wake_ < 0) {
    *problem = std::string("cannot make the HTTP event loop: ") + std::strerror(errno);
    return false;
  }
  // The listener and the wake descriptor are level-triggered, unlike the connections, so whatever
  // is left unhandled is reported again.
  epoll_event listen_event{};
  listen_event.events = EPOLLIN;
  listen_event.data.u64 = kListenerId;
  epoll_event wake_event{};
  wake_event.events = EPOLLIN;
  wake_event.data.u64 = kWakeId;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listen_event) != 0 ||
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wake_event) != 0) {
    *problem = std::string("cannot watch the HTTP socket: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void HttpEventLoop::Stop() {
  draining_ = true;
  // Only flags and a wake-up: the loop's thread does the actual stopping. The flags come before
  // the write, so the loop finds them when it wakes.
  stop_requested_ = true;
  const std::uint64_t one = 1;
  if (wake_ >= 0) [[maybe_unused]] auto wrote = ::write(wake_, &one, sizeof one);
}

void HttpEventLoop::Complete(std::uint64_t id, HttpAnswer answer) {
  {
    // Runs on a worker. The answer is in the list before the eventfd is written, so a wake-up
    // never comes ahead of its answer; several answers may share one wake-up.
    std::lock_guard<std::mutex> lock(completions_mutex_);
    completions_.push_back({id, std::move(answer)});
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] auto wrote = ::write(wake_, &one, sizeof one);
}

void HttpEventLoop::Run() {
  // A TLS write to a client that has gone raises SIGPIPE in the writing thread; blocked
  // here, the write fails with EPIPE instead and the process lives on.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  std::vector<epoll_event> events(kEventsPerWait);
  const auto tick = Tick(options_);
  auto next_scan = HttpClock::now() + tick;
  for (;;) {
    const int ready = ::epoll_wait(epoll_, events.data(), kEventsPerWait, static_cast<int>(tick.count()));
    const auto now = HttpClock::now();
    for (int i = 0; i < ready; ++i) {
      const std::uint64_t id = events[static_cast<std::size_t>(i)].data.u64;
      if (id == kListenerId) {
        Accept(now);
      } else if (id == kWakeId) {
        TakeCompletions(now);
      } else if (auto it = connections_.find(id); it != connections_.end()) {
        Pump(*it->second, now);
      }
    }
    if (stop_requested_ && !stopping_) BeginStop(now);
    if (now >= next_scan) {
      Scan(now);
      next_scan = now + tick;
    }
    if (stopping_ && (Quiet() || now >= stop_deadline_)) break;
  }
  connections_.clear();
  addresses_.clear();
  parked_.clear();
  open_ = refused_ = 0;
  pool_.Stop();
}

void HttpEventLoop::BeginStop(HttpClock::time_point now) {
  stopping_ = true;
  stop_deadline_ = now + kStopWait;
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
  ::close(listener_);
  // Also keeps Scan from putting a paused listener back. Connections already open are served on
  // until the loop is quiet.
  listener_ = -1;
}

bool HttpEventLoop::Quiet() const {
  return std::none_of(connections_.begin(), connections_.end(), [](const auto& entry) {
    const HttpConnection& c = *entry.second;
    return c.in_flight || (c.HasOutput() && !c.lingering);
  });
}

void HttpEventLoop::Accept(HttpClock::time_point now) {
  for (;;) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&address), &length,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      Adopt(fd, AddressText(address), now);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if ((errno == EMFILE || errno == ENFILE) && Shed()) continue;
    if (errno == EMFILE || errno == ENFILE) {
      // Nothing left to give up: stop watching the socket until the next scan, or the loop
      // would spin on a connection it cannot take.
      ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listener_, nullptr);
      listening_paused_ = true;
    }
    return;
  }
}

// Out of descriptors: the spare one is given up to take the waiting connection and close
// it at once, so the phone hears no at once instead of waiting in the queue.
bool HttpEventLoop::Shed() {
  // Without a spare nothing can be freed, and Accept pauses the listener instead.
  if (spare_ < 0) return false;
  ::close(spare_);
  const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) ::close(fd);
  // Taken back at once for the next time. If another thread got the descriptor first, `spare_` is
  // negative and the next call returns false.
  spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const auto now = HttpClock::now();
  // Under a flood of connections this writes at most about one line a second.
  if (now - last_shed_log_ > std::chrono::seconds(1)) {
    last_shed_log_ = now;
    Log(StructuredLine("http_refused", {{"reason", "out of file descriptors"},
                                        {"open", std::to_string(open_)}}));
  }
  return fd >= 0;
}

std::string HttpEventLoop::OverBound(const std::string& address) const {
  if (open_ >= options_.max_connections) return "the server has too many connections open";
  auto load = addresses_.find(address);
  if (load != addresses_.end() && load->second.connections >= options_.max_connections_per_address) {
    return "too many connections are open from your address";
  }
  return {};
}

void HttpEventLoop::Adopt(int fd, std::string address, HttpClock::time_point now) {
  const std::string over_bound = OverBound(address);
  const bool over = !over_bound.empty();
  // A TLS client would read a plain answer as garbage, and the handshake is the costly
  // part of its connection: past the bound it is simply closed.
  if (over && (tls_ != nullptr || refused_ >= kMaxRefusing)) {
    ::close(fd);
    return;
  }
  const int yes = 1;
  // An answer and the next request go out in separate writes; Nagle's algorithm and the
  // phone's delayed acknowledgement would add tens of milliseconds to each.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  const std::uint64_t id = next_id_++;
  auto connection = std::make_unique<HttpConnection>(id, fd, over ? nullptr : tls_, options_.limits, now);
  epoll_event event{};
  event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
  event.data.u64 = id;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) return;  // closed with `connection`
  HttpConnection& c = *connection;
  c.address = std::move(address);
  connections_.emplace(id, std::move(connection));
  if (!over) {
    ++open_;
    ++addresses_[c.address].connections;
    return;
  }
  ++refused_;
  c.refused = true;
  Queue(c, {wire::StatusFor(ErrorCode::ServiceUnavailable),
            wire::ErrorBody({ErrorCode::ServiceUnavailable, over_bound}).dump(), true},
        now);
  Pump(c, now);
}

void HttpEventLoop::Close(std::uint64_t id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  if (it->second->refused) {
    --refused_;
  } else {
    --open_;
    Forget(*it->second);
  }
  connections_.erase(it);  // closing the socket takes it out of the epoll set
}

// A connection going: its address's count drops, and so does its request in flight,
// whose answer will find nobody.
void HttpEventLoop::Forget(const HttpConnection& c) {
  auto load = addresses_.find(c.address);
  if (load == addresses_.end()) return;
  if (load->second.connections > 0) --load->second.connections;
  if (c.in_flight && !c.parked && load->second.waiting > 0) --load->second.waiting;
  const bool freed = c.in_flight && !c.parked;
  const std::string address = c.address;
  if (load->second.connections == 0 && load->second.waiting == 0) addresses_.erase(load);
  if (freed) Unpark(address);
}

void HttpEventLoop::Pump(HttpConnection& c, HttpClock::time_point now) {
  const std::uint64_t id = c.id();
  // False when its TLS state could not be made.
  if (!c.usable()) return Close(id);
  const HttpConnection::Io handshake = c.Handshake();
  if (handshake == HttpConnection::Io::Closed) return Close(id);
  if (!c.handshaken()) return;
  // Our half is already closed, so what still arrives is only thrown away until the client closes
  // or the linger time ends.
  if (c.lingering) {
    if (c.Discard(scratch_) == HttpConnection::Io::Closed) Close(id);
    return;
  }
  Read(c, now);
  // Writing first brings the unsent output down, so Advance may take the next request; the second
  // write sends what Advance has queued.
  if (!Write(c, now)) return Close(id);
  Advance(c, now);
  if (!Write(c, now)) return Close(id);
  Finish(c, now);
}

void HttpEventLoop::Read(HttpConnection& c, HttpClock::time_point now) {
  if (c.closing || c.peer_closed) return;
  // Room for the largest allowed request and one byte more. If reading stops here while a request
  // is in flight, the Pump that follows its answer reads on, since no new edge would come for
  // bytes already waiting.
  const std::size_t cap = options_.limits.max_header_bytes + options_.limits.max_body_bytes + 1;
  const std::size_t before = c.input.size();
  const HttpConnection::Io io = c.ReadInto(scratch_, cap);
  // Only received bytes count as activity; an event that brings none does not extend the idle
  // time.
  if (c.input.size() != before) c.last_activity = now;
  c.peer_closed = io == HttpConnection::Io::Closed;
}

void HttpEventLoop::Advance(HttpConnection& c, HttpClock::time_point now) {
  // One request at a time: pipelined ones stay in `input` until the current answer is queued,
  // which keeps the answers in request order.
  while (!c.in_flight && !c.closing && c.PendingOutput() < kOutputHighWater) {
    if (c.input.empty()) {
      c.request_started.reset();
      break;
    }
    // Set at the first byte and not moved by later ones, so a client that sends a byte now and
    // then still runs into the read timeout.
    if (!c.request_started) c.request_started = now;
    const HttpRequestParser::Status status = c.parser.Parse(c.input);
    if (status == HttpRequestParser::Status::Refused) {
      const HttpRefusal refusal = c.parser.refusal();
      // The end of a refused request is not known, so the bytes after it cannot be read as a new
      // one and the connection closes.
      Refuse(c, refusal.status, refusal.message, now);
      break;
    }
    if (status == HttpRequestParser::Status::NeedMore) {
      // The client holds its body back until it gets this line. The flag keeps it to once per
      // request, though parsing may stop here many times.
      if (c.parser.AwaitingBody() && c.parser.request().expects_continue && !c.continue_sent) {
        c.output += "HTTP/1.1 100 Continue\r\n\r\n";
        c.continue_sent = true;
      }
      // Half a request from a client that has gone will never be whole.
      if (c.peer_closed) c.closing = true;
      break;
    }
    HttpRequest request = std::move(c.parser.request());
    // consumed() belongs to the request just parsed, so it is read before Reset. With 300 bytes
    // held and 200 consumed, the remaining 100 begin the next request.
    c.input.erase(0, c.parser.consumed());
    c.parser.Reset();
    c.continue_sent = false;
    c.request_started.reset();
    Dispatch(c, std::move(request));
  }
}

void HttpEventLoop::Dispatch(HttpConnection& c, HttpRequest request) {
  ++c.requests;
  c.keep_after = request.keep_alive && c.requests < options_.requests_per_connection;
  c.minor_version = request.minor_version;
  if (draining_) {
    Queue(c, {wire::StatusFor(ErrorCode::ServiceUnavailable),
              wire::ErrorBody({ErrorCode::ServiceUnavailable, "the server is stopping"}).dump(), true},
          HttpClock::now());
    return;
  }
  c.in_flight = true;
  if (addresses_[c.address].waiting >= options_.max_waiting_per_address) {
    c.parked = true;
    c.parked_request = std::move(request);
    parked_[c.address].push_back(c.id());
    return;
  }
  Post(c, std::move(request));
}

void HttpEventLoop::Post(HttpConnection& c, HttpRequest request) {
  ++addresses_[c.address].waiting;
  request.peer = c.address;
  pool_.Post([this, id = c.id(), request = std::move(request)]() mutable {
    Complete(id, handler_(request));
  });
}

void HttpEventLoop::Unpark(const std::string& address) {
  auto queue = parked_.find(address);
  while (queue != parked_.end() && !queue->second.empty()) {
    const std::uint64_t id = queue->second.front();
    queue->second.pop_front();
    auto it = connections_.find(id);
    if (it == connections_.end() || !it->second->parked) continue;  // gone meanwhile
    HttpConnection& c = *it->second;
    c.parked = false;
    HttpRequest request = std::move(*c.parked_request);
    c.parked_request.reset();
    Post(c, std::move(request));
    break;
  }
  if (queue != parked_.end() && queue->second.empty()) parked_.erase(queue);
}

void HttpEventLoop::Queue(HttpConnection& c, const HttpAnswer& answer, HttpClock::time_point now) {
  // The handler, the request's own terms or the connection limit can each end the connection.
  const bool keep = !answer.close && c.keep_after && !c.refused;
  std::string& out = c.output;
  out += "HTTP/1.1 ";
  out += std::to_string(answer.status);
  out += ' ';
  out += Reason(answer.status);
  out += "\r\nContent-Type: application/json\r\nContent-Length: ";
  out += std::to_string(answer.body.size());
  if (!keep) {
    out += "\r\nConnection: close";
  } else if (c.minor_version == 0) {
    // HTTP/1.0 closes by default, so its client must be told that the connection stays open; for
    // 1.1 that is the default.
    out += "\r\nConnection: keep-alive";
  }
  out += "\r\n\r\n";
  out += answer.body;
  // Stops further reading and parsing; Finish closes once the output is written.
  if (!keep) c.closing = true;
  // The client's time to read the answer starts now, not at the previous write.
  c.last_write = now;
  c.last_activity = now;
}

void HttpEventLoop::Refuse(HttpConnection& c, int status, const std::string& message,
                           HttpClock::time_point now) {
  const ErrorCode code = status >= 500 ? ErrorCode::ServiceUnavailable : ErrorCode::InvalidArgument;
  LogRefusal(c.address, StructuredLine("refused", {{"status", std::to_string(status)}, {"reason", message}}));
  Queue(c, {status, wire::ErrorBody({code, message}).dump(), true}, now);
}

bool HttpEventLoop::Write(HttpConnection& c, HttpClock::time_point now) {
  if (!c.HasOutput()) return true;
  const std::size_t before = c.PendingOutput();
  const HttpConnection::Io io = c.Flush();
  if (c.PendingOutput() != before) c.last_write = now;
  // False only when the connection is broken. A full socket counts as success, and its next
  // writable event resumes the write.
  return io != HttpConnection::Io::Closed;
}

void HttpEventLoop::Finish(HttpConnection& c, HttpClock::time_point now) {
  // Nothing is decided while an answer is on its way; a later event or completion comes back here.
  if (c.HasOutput() || c.in_flight) return;
  if (c.closing) {
    c.ShutdownWrite();
    c.lingering = true;
    c.linger_until = now + kLinger;
    std::string().swap(c.input);
    // Bytes that arrived earlier raise no new event, so they are drained now. This may destroy
    // `c`.
    if (c.Discard(scratch_) == HttpConnection::Io::Closed) Close(c.id());
    return;
  }
  // A client that closed only its sending half still gets its answers first.
  if (c.peer_closed) return Close(c.id());
  // An idle connection keeps no buffer it grew for a large request or answer.
  if (c.input.empty() && c.input.capacity() > 4096) std::string().swap(c.input);
  if (c.output.capacity() > 4096) std::string().swap(c.output);
}

void HttpEventLoop::TakeCompletions(HttpClock::time_point now) {
  std::uint64_t count = 0;
  [[maybe_unused]] auto got = ::read(wake_, &count, sizeof count);
  std::vector<Completion> done;
  {
    std::lock_guard<std::mutex> lock(completions_mutex_);
    done.swap(completions_);
  }
  for (Completion& completion : done) {
    auto it = connections_.find(completion.id);
    if (it == connections_.end()) continue;
    HttpConnection& c = *it->second;
    c.in_flight = false;
    if (auto load = addresses_.find(c.address); load != addresses_.end() && load->second.waiting > 0) {
      --load->second.waiting;
    }
    Unpark(c.address);
    Queue(c, completion.answer, now);
    Pump(c, now);
  }
}

void HttpEventLoop::Scan(HttpClock::time_point now) {
  if (options_.refusals) options_.refusals->Flush(now);
  if (listening_paused_ && listener_ >= 0) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kListenerId;
    listening_paused_ = ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event) != 0;
  }
  std::vector<std::uint64_t> expired;
  std::vector<std::uint64_t> stalled;
  for (auto& [id, connection] : connections_) {
    switch (Expired(*connection, now)) {
      case Expiry::Closed: expired.push_back(id); break;
      case Expiry::Stalled: stalled.push_back(id); break;
      case Expiry::Alive: break;
    }
  }
  for (std::uint64_t id : expired) Close(id);
  // A request that stalled half-way is told so before its connection closes.
  for (std::uint64_t id : stalled) {
    HttpConnection& c = *connections_.at(id);
    c.request_started.reset();
    Refuse(c, 408, "the request was not received in time", now);
    if (!Write(c, now)) {
      Close(id);
    } else {
      Finish(c, now);
    }
  }
}

HttpEventLoop::Expiry HttpEventLoop::Expired(const HttpConnection& c, HttpClock::time_point now) const {
  const auto close_if = [](bool over) { return over ? Expiry::Closed : Expiry::Alive; };
  // The order of these tests decides which clock applies. A lingering connection has a fixed end
  // that arriving bytes do not move.
  if (c.lingering) return close_if(now >= c.linger_until);
  // The handler's time is not held against the client.
  if (c.in_flight) return Expiry::Alive;
  // Measured from the last progress, so a slow client that keeps reading is not cut off.
  if (c.HasOutput()) return close_if(now - c.last_write > options_.read_timeout);
  // Counted from the accept, so single handshake bytes do not extend it.
  if (!c.handshaken()) return close_if(now - c.accepted_at > options_.read_timeout);
  if (c.request_started) {
    return now - *c.request_started > options_.read_timeout ? Expiry::Stalled : Expiry::Alive;
  }
  return close_if(now - c.last_activity > options_.idle_timeout);
}

}  // namespace dustup::services::backend::http
