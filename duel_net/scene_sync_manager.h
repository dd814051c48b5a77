#pragma once

#include "common/single_instance.h"

namespace dustup {

// Waits for both phones' game scenes before the avatars are created. Long-lived.
class SceneSyncManager : public SingleInstance<SceneSyncManager> {
 public:
  bool MySceneIsLoaded = false;
  bool OtherSceneIsLoaded = false;

  // Raising the "scene loaded" event to the other phone comes with the relay.
  void MySceneLoaded();
  void OtherPlayerSceneLoaded();
  void CheckForScenes();
  void ResetValues();

  std::string_view ClassName() const override { return "SceneSyncManager"; }
};

}  // namespace dustup
