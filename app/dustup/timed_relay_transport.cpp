/*
 * Wraps another relay transport and times requests as they pass through it. Send queues each
 * request that has a known answer, with the moment it left; Heard sees every incoming message
 * before the caller's own handler does, matches it against the front of the queue and reports the
 * elapsed time. The mutex covers the queue, so sending and receiving may run on different threads.
 */
#include "app/dustup/timed_relay_transport.h"

#include <utility>

#include "protocol/relay/wire.h"

namespace dustup::app {

namespace wire = protocol::relay::wire;

std::string TimedRelayTransport::AnswerTo(const std::string& type) {
  if (type == wire::kConnect) return wire::kConnected;
  if (type == wire::kJoinLobby) return wire::kJoinedLobby;
  if (type == wire::kCreateRoom || type == wire::kJoinRoom || type == wire::kJoinRandom) return wire::kJoinedRoom;
  if (type == wire::kLeaveRoom) return wire::kLeftRoom;
  return {};
}

void TimedRelayTransport::Open(Handlers handlers) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Requests left from an earlier connection would sit at the front and keep the new ones from
    // being matched.
    asked_.clear();
  }
  auto received = std::move(handlers.received);
  handlers.received = [this, received = std::move(received)](nlohmann::json message) {
    Heard(message);
    if (received) received(std::move(message));
  };
  inner_->Open(std::move(handlers));
}

void TimedRelayTransport::Send(const nlohmann::json& message) {
  const auto type = message.find("type");
  if (type != message.end() && type->is_string()) {
    const std::string answer = AnswerTo(type->get<std::string>());
    if (!answer.empty()) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Queued before the message goes out, so that even a quick answer finds its request waiting.
      asked_.push_back({type->get<std::string>(), answer, std::chrono::steady_clock::now()});
    }
  }
  inner_->Send(message);
}

// The oldest open request is answered by its answer, or by a refusal naming it; whatever
// else the relay says (forwarded calls, room news) passes by.
void TimedRelayTransport::Heard(const nlohmann::json& message) {
  const auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return;
  const auto op = message.find("op");
  const std::string refused = *type == wire::kError && op != message.end() && op->is_string() ? op->get<std::string>()
                                                                                                 : std::string();
  std::lock_guard<std::mutex> lock(mutex_);
  if (asked_.empty()) return;
  const Asked& oldest = asked_.front();
  // `refused` is empty unless an error names an operation, and no queued request is empty, so
  // other messages cannot match by accident.
  if (*type != oldest.answer && refused != oldest.request) return;
  tally_.AddLatency(bot::BotsTally::Latency::RelayRoundTrip, std::chrono::steady_clock::now() - oldest.at);
  asked_.pop_front();
}

}  // namespace dustup::app
