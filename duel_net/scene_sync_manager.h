#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "common/realtime_subscription.h"
#include "common/single_instance.h"
#include "platform/realtime/realtime_listener.h"

namespace dustup {

// Waits for both phones' game scenes before the avatars are created: each phone tells
// the other with event 11 when its own scene has started. Long-lived.
class SceneSyncManager : public SingleInstance<SceneSyncManager>, public platform::RealtimeListener {
 public:
  static constexpr std::uint8_t kSceneLoadedEvent = 11;

  bool MySceneIsLoaded = false;
  bool OtherSceneIsLoaded = false;

  void MySceneLoaded();
  void OtherPlayerSceneLoaded();
  void CheckForScenes();
  void ResetValues();

  void OnEvent(std::uint8_t _eventCode, const nlohmann::json& _content, int _senderId) override;

  std::string_view ClassName() const override { return "SceneSyncManager"; }

 protected:
  void OnEnable() override { subscription_.Start(world(), *this); }
  void OnDisable() override { subscription_.Stop(); }
  void OnDestroyInstance() override { subscription_.Stop(); }

 private:
  RealtimeSubscription subscription_;
};

}  // namespace dustup
