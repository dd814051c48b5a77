#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/backend_client/http_backend_client.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_listener.h"

namespace dustup::app {

// Where a dustup-server answers: the backend's HTTP API on TCP and the relay on UDP share
// one port number, so a phone needs nothing but HOST:PORT.
struct ServerAddress {
  std::string host;
  std::uint16_t port = 0;
};
// Nothing when the text is not HOST:PORT.
std::optional<ServerAddress> ParseServerAddress(const std::string& text);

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

 private:
  void Note(std::string cause);

  ServerAddress address_;
  mutable std::mutex mutex_;
  std::optional<std::string> cause_;
  std::chrono::steady_clock::time_point noted_at_;
};

// Gives the World the network clients of a dustup-server: the backend over HTTP and the
// relay over ENet. The phone keeps nothing of the server's but the tickets it is given.
// `problems` (may be null) hears every failure; it must outlive the World's clients.
void UseRemoteServices(engine::World& world, const ServerAddress& address,
                       std::shared_ptr<ServiceProblems> problems,
                       platform::HttpBackendOptions backend = {});

}  // namespace dustup::app
