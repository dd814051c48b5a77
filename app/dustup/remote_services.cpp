#include "app/dustup/remote_services.h"

#include <algorithm>
#include <utility>

#include "app/dustup/remote_chat.h"
#include "app/dustup/remote_push_client.h"
#include "platform/realtime/enet_relay_transport.h"
#include "platform/realtime/relay_realtime_client.h"
#include "wiring/push_token.h"

namespace dustup::app {

namespace {

// The game's own line when the title's version lock turns this build away.
constexpr const char* kOutdatedVersionLine = "Incorrect Version Display Update Game Popup";
// As long as the backend's connect time-out: the player hears of a missing chat about
// when a missing server would be told.
constexpr int kChatConnectTimeoutMs = 3000;

}  // namespace

// The last colon splits the text, so "::1:7000" gives host "::1" and port 7000, while ":7000" and
// "host:" give nothing. The host itself is not checked.
std::optional<ServerAddress> ParseServerAddress(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
  const std::string digits = text.substr(colon + 1);
  // Digits only, and at most five of them, so std::stoi below can neither throw nor overflow; 0
  // and 65536 to 99999 are left to the range check.
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int port = std::stoi(digits);
  if (port < 1 || port > 65535) return std::nullopt;
  return ServerAddress{text.substr(0, colon), static_cast<std::uint16_t>(port)};
}

std::uint16_t ChatPort(const ServerAddress& address) {
  if (address.chat_port != 0) return address.chat_port;
  // Port 7000 gives 7001 and 65534 gives 65535; for 65535 the remainder is 0, so the result is 1
  // and not the unusable port 0.
  return static_cast<std::uint16_t>(address.port % 65535 + 1);
}

void ServiceProblems::Notice(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Each menu load connects afresh: a chat that stays away is told once.
  if (std::find(noticed_.begin(), noticed_.end(), text) != noticed_.end()) return;
  // noticed_ keeps its texts for good while TakeNotices empties unread_, so a text that was
  // already taken is not queued again.
  noticed_.push_back(text);
  unread_.push_back(text);
}

std::vector<std::string> ServiceProblems::TakeNotices() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(unread_, {});
}

void ServiceProblems::Note(std::string cause) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first cause stays, and its time with it: a later one neither replaces the text nor
  // restarts the grace period.
  if (cause_) return;
  cause_ = std::move(cause);
  noted_at_ = std::chrono::steady_clock::now();
}

std::optional<std::string> ServiceProblems::Settled(std::chrono::milliseconds grace) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // With a grace of 500 ms, a cause noted 300 ms ago is still held back. Reading does not clear
  // it, so later calls return it again.
  if (!cause_ || std::chrono::steady_clock::now() - noted_at_ < grace) return std::nullopt;
  return cause_;
}

namespace {

// The reason the server gave with a ban ("the account is banned: REASON"), as ": REASON".
std::string BanReasonOf(const std::string& message) {
  constexpr std::string_view kBanned = "the account is banned: ";
  const auto at = message.find(kBanned);
  return at == std::string::npos ? std::string() : ": " + message.substr(at + kBanned.size());
}

}  // namespace

void ServiceProblems::OnBackendFailure(std::string_view operation,
                                       const platform::BackendError& error) {
  const std::string where = address_.host + ":" + std::to_string(address_.port);
  if (error.Error == platform::BackendErrorCode::ServiceUnavailable) {
    Note("cannot reach the server at " + where + ": " + error.ErrorMessage);
  } else if (operation == protocol::backend::http::kLoginWithDeviceId.operation) {
    Note(error.Error == platform::BackendErrorCode::AccountBanned
             ? "the server refused the login: this account is banned" + BanReasonOf(error.ErrorMessage)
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
    // A link the phone closed itself is no problem, so nothing is noted.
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
  // The address wins over any host and port the caller put in `backend`; the other options pass
  // through as given.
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
  // The listener is a raw pointer, unlike the shared_ptr the lambdas capture, so this registration
  // does not keep `problems` alive.
  if (problems) realtime->AddListener(problems.get());
  world.SetService<platform::RealtimeClient>(realtime);
  RemoteChatClientFactory::Notice notice;
  if (problems) notice = [problems](const std::string& line) { problems->Notice(line); };
  world.SetService<platform::ChatClientFactory>(std::make_shared<RemoteChatClientFactory>(
      platform::EnetChatOptions{address.host, ChatPort(address), kChatConnectTimeoutMs}, std::move(notice)));
  world.SetService<platform::PushClient>(
      std::make_shared<RemotePushClient>(client, world.inbox(), wiring::PushTokenFor(world.options().deviceId)));
}

}  // namespace dustup::app
