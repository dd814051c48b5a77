#include "services/backend/http/backend_http_server.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>

#include "services/backend/http/backend_api.h"
#include "services/log/structured_log.h"

namespace dustup::services::backend::http {
namespace {

namespace wire = protocol::backend::http;

std::unique_ptr<httplib::Server> MakeServer(const BackendHttpOptions& options,
                                            std::string* problem) {
  if (options.certificate_file.empty() != options.private_key_file.empty()) {
    *problem = "HTTPS needs both a certificate and a private key";
    return nullptr;
  }
  if (options.certificate_file.empty()) return std::make_unique<httplib::Server>();
  for (const auto& file : {options.certificate_file, options.private_key_file}) {
    if (!std::filesystem::is_regular_file(file)) {
      *problem = "cannot read " + file;
      return nullptr;
    }
  }
  auto server = std::make_unique<httplib::SSLServer>(options.certificate_file.c_str(),
                                                     options.private_key_file.c_str());
  if (!server->is_valid()) {
    *problem = "the certificate or the private key is not usable";
    return nullptr;
  }
  return server;
}

}  // namespace

BackendHttpServer::BackendHttpServer(BackendHttpOptions options) : options_(std::move(options)) {}

BackendHttpServer::~BackendHttpServer() { Stop(); }

bool BackendHttpServer::Secure() const { return !options_.certificate_file.empty(); }

bool BackendHttpServer::Bind(std::string* problem) {
  std::string why;
  server_ = MakeServer(options_, &why);
  if (!server_) {
    if (problem != nullptr) *problem = why;
    return false;
  }
  const int threads = options_.threads < 1 ? 1 : options_.threads;
  server_->new_task_queue = [threads] {
    return new httplib::ThreadPool(static_cast<std::size_t>(threads));
  };
  // Address reuse lets a restarted server bind at once; port sharing, which the library
  // turns on by default, would let a second server take requests beside the first.
  socket_t listening = INVALID_SOCKET;
  server_->set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    listening = sock;
  });
  // An answer goes out in more than one write; without this, Nagle's algorithm and the
  // phone's delayed acknowledgement add tens of milliseconds to every kept-alive request.
  server_->set_tcp_nodelay(true);
  server_->set_payload_max_length(wire::kMaxBodyBytes + 1);
  server_->set_read_timeout(options_.read_timeout_seconds, 0);
  // The library's own bound is five requests a connection, which makes a busy phone
  // reconnect every few calls; an idle connection keeps its thread only briefly.
  server_->set_keep_alive_max_count(
      static_cast<std::size_t>(std::max(1, options_.requests_per_connection)));
  server_->set_keep_alive_timeout(std::max(1, options_.keep_alive_seconds));
  int port = options_.port;
  if (port == 0) {
    port = server_->bind_to_any_port(options_.bind);
  } else if (!server_->bind_to_port(options_.bind, port)) {
    port = -1;
  }
  if (port <= 0) {
    if (problem != nullptr) {
      *problem = "port " + std::to_string(options_.port) + " on " + options_.bind +
                 " is already in use or cannot be bound";
    }
    server_.reset();
    return false;
  }
  // The library listens with a queue of five: a burst of phones connecting at once would
  // overflow it, and a phone whose connection the kernel dropped from the queue waits for
  // an answer that never comes. Listening again on the bound socket only lengthens it.
  if (listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
  port_ = static_cast<std::uint16_t>(port);
  return true;
}

void BackendHttpServer::Start(BackendCore& core) {
  if (!server_ || thread_.joinable()) return;
  router_ = std::make_unique<ApiRouter>(ApiRouter::Options{{}, 100000, options_.log});
  AddBackendRoutes(*router_, core);
  ApiRouter* router = router_.get();
  std::atomic<bool>* draining = &draining_;
  for (const wire::Route& route : wire::kRoutes) {
    server_->Post(std::string(route.path),
                  [router, draining](const httplib::Request& request, httplib::Response& response) {
                    if (draining->load()) {
                      response.status = wire::StatusFor(ErrorCode::ServiceUnavailable);
                      response.set_header("Connection", "close");
                      response.set_content(wire::ErrorBody({ErrorCode::ServiceUnavailable,
                                                            "the server is stopping"})
                                               .dump(),
                                           "application/json");
                      return;
                    }
                    ApiReply reply = router->Handle(
                        {request.path, request.get_header_value(std::string(wire::kAuthorizationHeader)),
                         request.get_header_value(std::string(wire::kRequestIdHeader)),
                         request.body});
                    response.status = reply.status;
                    response.set_content(reply.body, "application/json");
                  });
  }
  auto health = options_.health;
  server_->Get(std::string(wire::kHealthPath),
               [health](const httplib::Request&, httplib::Response& response) {
                 nlohmann::json body = health ? health() : nlohmann::json::object();
                 body["status"] = "ok";
                 response.set_content(body.dump(), "application/json");
               });
  // A body over the bound is refused before any handler sees it; say so in the game's terms.
  server_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.status == 413) {
      response.set_content(
          wire::ErrorBody({ErrorCode::InvalidArgument, "the request body is too large"}).dump(),
          "application/json");
    }
  });
  thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
}

void BackendHttpServer::Drain() { draining_ = true; }

void BackendHttpServer::Stop() {
  Drain();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace dustup::services::backend::http
