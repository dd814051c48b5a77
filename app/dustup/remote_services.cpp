#include "app/dustup/remote_services.h"

#include "platform/realtime/enet_relay_transport.h"
#include "platform/realtime/relay_realtime_client.h"

namespace dustup::app {

namespace {

// The game's own line when the title's version lock turns this build away.
constexpr const char* kOutdatedVersionLine = "Incorrect Version Display Update Game Popup";

}  // namespace

std::optional<ServerAddress> ParseServerAddress(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
  const std::string digits = text.substr(colon + 1);
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int port = std::stoi(digits);
  if (port < 1 || port > 65535) return std::nullopt;
  return ServerAddress{text.substr(0, colon), static_cast<std::uint16_t>(port)};
}

void ServiceProblems::Note(std::string cause) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cause_) return;
  cause_ = std::move(cause);
  noted_at_ = std::chrono::steady_clock::now();
}

std::optional<std::string> ServiceProblems::Settled(std::chrono::milliseconds grace) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!cause_ || std::chrono::steady_clock::now() - noted_at_ < grace) return std::nullopt;
  return cause_;
}

void ServiceProblems::OnBackendFailure(std::string_view operation,
                                       const platform::BackendError& error) {
  const std::string where = address_.host + ":" + std::to_string(address_.port);
  if (error.Error == platform::BackendErrorCode::ServiceUnavailable) {
    Note("cannot reach the server at " + where + ": " + error.ErrorMessage);
  } else if (operation == protocol::backend::http::kLoginWithDeviceId.operation) {
    Note(error.Error == platform::BackendErrorCode::AccountBanned
             ? std::string("the server refused the login: this account is banned")
             : "the server refused the login: " + error.GenerateErrorReport());
  }
}

void ServiceProblems::OnDisconnected(platform::DisconnectCause cause) {
  using platform::DisconnectCause;
  const std::string where = address_.host + ":" + std::to_string(address_.port);
  switch (cause) {
    case DisconnectCause::ServerUnreachable:
      return Note("cannot reach the relay at " + where + " (UDP)");
    case DisconnectCause::AuthenticationFailed:
      return Note("the relay refused admission: its authentication failed or the account is banned");
    case DisconnectCause::GameVersionMismatch:
      return Note("the relay refused admission: the server plays another game version");
    case DisconnectCause::ServerFull:
      return Note("the relay refused admission: the server is full");
    case DisconnectCause::ConnectionLost:
    case DisconnectCause::ServerClosed:
      return Note("the connection to the server at " + where + " was lost");
    case DisconnectCause::None:
    case DisconnectCause::ClientDisconnect:
      return;
  }
}

void ServiceProblems::OnLogLine(const std::string& line) {
  if (line.find(kOutdatedVersionLine) != std::string::npos) {
    Note("this game version is out of date: the server asks for an update");
  }
}

void UseRemoteServices(engine::World& world, const ServerAddress& address,
                       std::shared_ptr<ServiceProblems> problems,
                       platform::HttpBackendOptions backend) {
  backend.host = address.host;
  backend.port = address.port;
  auto client = std::make_shared<platform::HttpBackendClient>(backend, world.inbox(), "dustup");
  if (problems) {
    client->SetFailureObserver([problems](std::string_view operation, const platform::BackendError& error) {
      problems->OnBackendFailure(operation, error);
    });
  }
  world.SetService<platform::BackendClient>(client);
  auto realtime = std::make_shared<platform::RelayRealtimeClient>(
      world.inbox(), world.log(), std::make_unique<platform::EnetRelayTransport>(address.host, address.port));
  if (problems) realtime->AddListener(problems.get());
  world.SetService<platform::RealtimeClient>(realtime);
}

}  // namespace dustup::app
