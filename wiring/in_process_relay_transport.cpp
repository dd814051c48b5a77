/*
 * Joins a client to a relay core in the same process by direct calls: Send dumps JSON to text for
 * the core, and Deliver parses the core's text back into a message. Open makes a fresh Session,
 * shared with the link's callbacks, whose live flag decides whether received and closed still
 * reach the handlers. Close clears that flag before closing the core's connection, so a local
 * close is not reported as ByRelay.
 */
#include "wiring/in_process_relay_transport.h"

#include "platform/realtime/relay_realtime_client.h"
#include "protocol/relay/wire.h"
#include "services/relay/relay_core.h"

namespace dustup::wiring {

namespace relay = services::relay;

InProcessRelayTransport::InProcessRelayTransport(relay::RelayCore& core) : core_(core) {}

InProcessRelayTransport::~InProcessRelayTransport() { Close(); }

void InProcessRelayTransport::Deliver(const std::shared_ptr<Session>& session,
                                      const std::string& text) {
  // The received handler runs under this mutex, so Close waits for a running one and no text
  // reaches the handlers afterwards.
  std::lock_guard<std::mutex> lock(session->mutex);
  if (!session->live) return;
  std::string problem;
  auto message = relay::ParseObject(text, core_.options().limits.max_json_depth + 4, &problem);
  if (!message) {
    if (session->handlers.log) session->handlers.log("Realtime: dropped a malformed packet (" + problem + ")");
    return;
  }
  if (session->handlers.received) session->handlers.received(std::move(*message));
}

void InProcessRelayTransport::Open(Handlers handlers) {
  Close();
  auto session = std::make_shared<Session>();
  session->handlers = std::move(handlers);
  session_ = session;
  relay::PeerLink link;
  link.send = [this, session](const std::string& text) { Deliver(session, text); };
  link.close = [this, session] {
    // The core already let go of the connection; only this end has to learn it.
    connection_ = 0;
    std::lock_guard<std::mutex> lock(session->mutex);
    if (session->live && session->handlers.closed) session->handlers.closed(Closed::ByRelay);
    session->live = false;
  };
  connection_ = core_.Open(std::move(link));
  if (session->handlers.opened) session->handlers.opened();
}

void InProcessRelayTransport::Send(const nlohmann::json& message) {
  // Read once, so the id tested is the id used; at 0 the message is dropped.
  std::uint64_t id = connection_;
  if (id != 0) core_.Receive(id, relay::Dump(message));
}

void InProcessRelayTransport::Close() {
  if (session_) {
    // The inner block releases the mutex before reset() can destroy the Session that owns it.
    std::lock_guard<std::mutex> lock(session_->mutex);
    session_->live = false;
  }
  session_.reset();
  // The exchange takes the id, so a repeated Close gets 0 and leaves the core alone.
  std::uint64_t id = connection_.exchange(0);
  if (id != 0) core_.Close(id);
}

std::int64_t InProcessRelayTransport::ServerMillis() const { return core_.NowMillis(); }

std::shared_ptr<RelayRealtimeClient> MakeInProcessRealtimeClient(relay::RelayCore& core,
                                                                 engine::World& world) {
  return std::make_shared<RelayRealtimeClient>(world.inbox(), world.log(),
                                               std::make_unique<InProcessRelayTransport>(core));
}

}  // namespace dustup::wiring
