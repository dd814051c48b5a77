#pragma once

#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "platform/realtime/realtime_listener.h"

namespace dustup {

// A component's registration with the World's realtime client, undone when the
// component goes. Offline Worlds have no client, and then nothing is registered.
class RealtimeSubscription {
 public:
  RealtimeSubscription() = default;
  RealtimeSubscription(const RealtimeSubscription&) = delete;
  RealtimeSubscription& operator=(const RealtimeSubscription&) = delete;
  ~RealtimeSubscription() { Stop(); }

  void Start(engine::World& world, platform::RealtimeListener& listener) {
    Stop();
    client_ = world.Service<platform::RealtimeClient>();
    listener_ = &listener;
    if (client_) client_->AddListener(listener_);
  }

  void Stop() {
    if (client_ && listener_) client_->RemoveListener(listener_);
    client_ = nullptr;
    listener_ = nullptr;
  }

 private:
  platform::RealtimeClient* client_ = nullptr;
  platform::RealtimeListener* listener_ = nullptr;
};

// The network views the duel's remote calls are addressed to: one per receiving component.
namespace network_views {
inline constexpr int kContentReciever = 1;
inline constexpr int kReferee = 2;
inline constexpr int kQuickChat = 3;
}  // namespace network_views

}  // namespace dustup
