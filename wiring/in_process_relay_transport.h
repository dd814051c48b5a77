#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/engine/world.h"
#include "platform/realtime/relay_realtime_client.h"
#include "platform/realtime/relay_transport.h"

namespace dustup::services::relay {
class RelayCore;
}

namespace dustup::wiring {

// The wiring implements platform's interfaces and speaks in its types.
using namespace platform;

// A relay core in this process: several phones (Worlds) share one core, and the relay's
// clock is the core's own (a virtual one in tests), so every phone reads the same time.
class InProcessRelayTransport final : public RelayTransport {
 public:
  explicit InProcessRelayTransport(services::relay::RelayCore& core);
  ~InProcessRelayTransport() override;

  void Open(Handlers handlers) override;
  void Send(const nlohmann::json& message) override;
  void Close() override;
  std::int64_t ServerMillis() const override;

 private:
  // Shared with the core's link, which may outlive a session of this transport.
  struct Session {
    std::mutex mutex;
    Handlers handlers;
    bool live = true;
  };
  void Deliver(const std::shared_ptr<Session>& session, const std::string& text);

  services::relay::RelayCore& core_;
  std::shared_ptr<Session> session_;
  std::atomic<std::uint64_t> connection_{0};
};

// A realtime client for `world` on a relay core in this process.
std::shared_ptr<RelayRealtimeClient> MakeInProcessRealtimeClient(services::relay::RelayCore& core,
                                                                 engine::World& world);

}  // namespace dustup::wiring
