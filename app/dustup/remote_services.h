#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend_client/http_backend_client.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_listener.h"

namespace dustup::app {

// Where a dustup-server answers: the backend's HTTP API on TCP and the relay on UDP share
// one port number, so a phone needs nothing but HOST:PORT. The public chat answers on
// UDP on the next number unless the server was told otherwise.
struct ServerAddress {
  std::string host;
  std::uint16_t port = 0;
  std::uint16_t chat_port = 0;  // 0: the number after `port`, as the server chooses
};
// Nothing when the text is not HOST:PORT.
std::optional<ServerAddress> ParseServerAddress(const std::string& text);
// The chat's port: the one given, else the server's default, after `port` (65535 wraps to 1).
std::uint16_t ChatPort(const ServerAddress& address);

// The first reason this phone cannot play that no waiting will mend: the server not
// listening, the login refused (a ban), the relay refusing admission, a game too old. The
// run reads it between frames and stops with one line instead of waiting for a time-out.
class ServiceProblems final : public platform::RealtimeListener {
 public:
  explicit ServiceProblems(ServerAddress address) : address_(std::move(address)) {}

  void OnBackendFailure(std::string_view operation, const platform::BackendError& error);
  void OnDisconnected(platform::DisconnectCause cause) override;
  void OnLogLine(const std::string& line);

  // The cause, once it has stood for `grace` (so the game's own reactions get logged).
  std::optional<std::string> Settled(std::chrono::milliseconds grace) const;

  // What goes wrong without ending the run (the public chat out of reach): each text is
  // kept once, for the run to print as it plays.
  void Notice(const std::string& text);
  std::vector<std::string> TakeNotices();

 private:
  void Note(std::string cause);

  ServerAddress address_;
  mutable std::mutex mutex_;
  std::optional<std::string> cause_;
  std::chrono::steady_clock::time_point noted_at_;
  std::vector<std::string> noticed_;
  std::vector<std::string> unread_;
};

// Gives the World the network clients of a dustup-server: the backend over HTTP, the
// relay and the public chat over ENet, and a push client that asks the backend for this
// device's messages. The phone keeps nothing of the server's but the tickets it is given.
// `problems` (may be null) hears every failure and every notice; it must outlive the
// World's clients.
void UseRemoteServices(engine::World& world, const ServerAddress& address,
                       std::shared_ptr<ServiceProblems> problems,
                       platform::HttpBackendOptions backend = {});

}  // namespace dustup::app
