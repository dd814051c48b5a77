#include "services/backend/http/backend_http_server.h"

#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "services/backend/http/backend_api.h"
#include "services/log/structured_log.h"

namespace dustup::services::backend::http {
namespace {

namespace wire = protocol::backend::http;

// Each connection is a descriptor; a default soft limit of 1024 would refuse phones long
// before the connection bound does. The hard limit is as far as a process may go alone.
void RaiseDescriptorLimit(std::size_t wanted, const LogSink& log) {
  rlimit limit{};
  // A limit that already suffices, or one that cannot be read, is left as it is.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted) return;
  // With a soft limit of 1024, a hard limit of 4096 and 10256 wanted, this asks for 4096 and the
  // shortfall is logged.
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(wanted));
  ::setrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < wanted && log) {
    log(StructuredLine("http_limit", {{"open_files", std::to_string(limit.rlim_cur)},
                                      {"wanted", std::to_string(wanted)}}));
  }
}

HttpAnswer ErrorAnswer(ErrorCode code, int status, const std::string& message, bool close = false) {
  return {status, wire::ErrorBody({code, message}).dump(), close};
}

}  // namespace

void BackendHttpServer::TlsContextFree::operator()(ssl_ctx_st* context) const { SSL_CTX_free(context); }

BackendHttpServer::BackendHttpServer(BackendHttpOptions options) : options_(std::move(options)) {}

BackendHttpServer::~BackendHttpServer() {
  Stop();
  // Still open here only when Bind succeeded and Start never handed the socket to a loop.
  if (listener_ >= 0) ::close(listener_);
}

bool BackendHttpServer::Secure() const { return !options_.certificate_file.empty(); }

bool BackendHttpServer::MakeTlsContext(std::string* problem) {
  if (options_.certificate_file.empty() != options_.private_key_file.empty()) {
    *problem = "HTTPS needs both a certificate and a private key";
    return false;
  }
  // No files means plain HTTP: `tls_` stays null, and the loop and its connections read that as
  // "no TLS".
  if (options_.certificate_file.empty()) return true;
  // Checked one by one before OpenSSL sees them, so the message can name the file at fault.
  for (const auto& file : {options_.certificate_file, options_.private_key_file}) {
    if (!std::filesystem::is_regular_file(file)) {
      *problem = "cannot read " + file;
      return false;
    }
  }
  tls_.reset(SSL_CTX_new(TLS_server_method()));
  // The order matters: the last check compares the private key with the certificate loaded before
  // it.
  const bool usable =
      tls_ && SSL_CTX_set_min_proto_version(tls_.get(), TLS1_2_VERSION) == 1 &&
      SSL_CTX_use_certificate_chain_file(tls_.get(), options_.certificate_file.c_str()) == 1 &&
      SSL_CTX_use_PrivateKey_file(tls_.get(), options_.private_key_file.c_str(), SSL_FILETYPE_PEM) == 1 &&
      SSL_CTX_check_private_key(tls_.get()) == 1;
  // OpenSSL keeps failure reasons in a queue per thread; left there, they could be blamed on a
  // later call.
  ERR_clear_error();
  if (!usable) {
    tls_.reset();
    *problem = "the certificate or the private key is not usable";
    return false;
  }
  // Answers are written from a buffer that moves as it drains, a part at a time.
  SSL_CTX_set_mode(tls_.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // A client cannot make the server repeat the costly handshake on a connection that is already
  // open.
  SSL_CTX_set_options(tls_.get(), SSL_OP_NO_RENEGOTIATION);
  return true;
}

bool BackendHttpServer::Listen(std::string* problem) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(options_.port);
  if (::getaddrinfo(options_.bind.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
    *problem = "cannot listen on " + options_.bind + ": not an address of this machine";
    return false;
  }
  // The name may resolve to several addresses, IPv4 or IPv6; the first that both binds and listens
  // is kept, and the loop ends there.
  for (addrinfo* at = found; at != nullptr && listener_ < 0; at = at->ai_next) {
    const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    // Address reuse lets a restarted server bind at once; port sharing stays off, so a
    // second server cannot take requests beside the first.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // A long queue: a burst of phones connecting at once must not be dropped by the kernel.
    if (::bind(fd, at->ai_addr, at->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
      listener_ = fd;
    } else {
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (listener_ < 0) {
    *problem = "port " + port + " on " + options_.bind + " is already in use or cannot be bound";
    return false;
  }
  // With port 0 the kernel chooses the port, so the real number is read back from the socket, from
  // the field its address family uses.
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  return true;
}

bool BackendHttpServer::Bind(std::string* problem) {
  std::string why;
  // A repeated call, before or after Start, changes nothing and reports success.
  if (listener_ >= 0 || loop_) return true;
  // The certificate comes first, so a bad one is reported without the port ever being taken.
  if (!MakeTlsContext(&why) || !Listen(&why)) {
    if (problem != nullptr) *problem = why;
    return false;
  }
  // Connections are not the only descriptors in the process, so the request goes past their bound:
  // 10000 asks for 10256.
  RaiseDescriptorLimit(options_.max_connections + 256, options_.log);
  return true;
}

void BackendHttpServer::Start(BackendCore& core) {
  if (listener_ < 0 || loop_) return;
  ApiRouter::Options api;
  api.remember_for = std::max(options_.remember_for, std::chrono::seconds(1));
  api.remember_at_most = std::max<std::size_t>(1, options_.remember_at_most);
  api.log = options_.log;
  // One budget of refusal lines per address, whether the refusal is the router's or the loop's.
  auto refusals = std::make_shared<RefusalLog>(options_.log, RefusalLog::Limits{});
  router_ = std::make_unique<ApiRouter>(std::move(api));
  router_->SetRefusalLog(refusals);
  AddBackendRoutes(*router_, core);
  HttpLoopOptions loop;
  loop.limits = {options_.max_header_bytes, wire::kMaxBodyBytes};
  loop.read_timeout = std::max(options_.read_timeout, std::chrono::milliseconds(1));
  loop.idle_timeout = std::chrono::seconds(std::max(1, options_.keep_alive_seconds));
  loop.requests_per_connection = std::max(1, options_.requests_per_connection);
  loop.max_connections = std::max<std::size_t>(1, options_.max_connections);
  loop.worker_threads = std::max(1, options_.threads);
  loop.max_connections_per_address = std::max<std::size_t>(1, options_.max_connections_per_address);
  loop.max_waiting_per_address = std::max<std::size_t>(1, options_.max_waiting_per_address);
  loop.log = options_.log;
  loop.refusals = refusals;
  loop_ = std::make_unique<HttpEventLoop>(loop, [this](HttpRequest& request) { return Serve(request); });
  std::string problem;
  if (!loop_->Open(listener_, tls_.get(), &problem)) {
    if (options_.log) options_.log(StructuredLine("http_failed", {{"reason", problem}}));
    listener_ = -1;  // the loop holds it now
    loop_.reset();
    return;
  }
  listener_ = -1;
  if (draining_) loop_->Drain();
  thread_ = std::thread([loop = loop_.get()] { loop->Run(); });
}

HttpAnswer BackendHttpServer::Serve(HttpRequest& request) {
  // A request that waited for a worker while the server began to stop is not started.
  if (draining_) {
    return ErrorAnswer(ErrorCode::ServiceUnavailable, wire::StatusFor(ErrorCode::ServiceUnavailable),
                       "the server is stopping", true);
  }
  if (request.path == wire::kHealthPath) {
    if (request.method != "GET") return ErrorAnswer(ErrorCode::InvalidArgument, 405, "use GET");
    nlohmann::json body = options_.health ? options_.health() : nlohmann::json::object();
    body["status"] = "ok";
    return {200, body.dump()};
  }
  if (request.method != "POST") {
    const bool known = std::any_of(wire::kRoutes.begin(), wire::kRoutes.end(),
                                   [&](const wire::Route& route) { return route.path == request.path; });
    return known ? ErrorAnswer(ErrorCode::InvalidArgument, 405, "the API's operations are POST requests")
                 : ErrorAnswer(ErrorCode::InvalidArgument, 404, "no such operation");
  }
  ApiReply reply = router_->Handle({request.path, request.Header(wire::kAuthorizationHeader),
                                    request.Header(wire::kRequestIdHeader), request.body},
                                   request.peer);
  return {reply.status, std::move(reply.body)};
}

void BackendHttpServer::Drain() {
  // Set before the loop is told, so requests already waiting for a worker are turned away by Serve
  // too.
  draining_ = true;
  if (loop_) loop_->Drain();
}

void BackendHttpServer::Stop() {
  Drain();
  if (loop_) loop_->Stop();
  // The joinable check lets Stop run twice, as when the destructor follows an explicit call. The
  // loop's own thread must not call it, since it would wait for itself.
  if (thread_.joinable()) thread_.join();
}

}  // namespace dustup::services::backend::http
