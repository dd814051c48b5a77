/*
 * Creates the network player once this phone's scene and the other's are both loaded, in whichever
 * order the news comes. Each setter rechecks both flags, and nothing but ResetValues clears them,
 * so without it the next match would not wait for both scenes.
 */
#include "duel_net/scene_sync_manager.h"

#include "duel/network_game_manager.h"
#include "platform/realtime/realtime_client.h"

namespace dustup {

void SceneSyncManager::MySceneLoaded() {
  MySceneIsLoaded = true;
  if (auto* realtime = world().Service<platform::RealtimeClient>()) {
    realtime->RaiseEvent(kSceneLoadedEvent, nlohmann::json::array({1}));
  }
  CheckForScenes();
}

void SceneSyncManager::OnEvent(std::uint8_t _eventCode, const nlohmann::json&, int) {
  if (_eventCode != kSceneLoadedEvent) return;
  OtherSceneIsLoaded = true;
  CheckForScenes();
}

void SceneSyncManager::OtherPlayerSceneLoaded() {
  OtherSceneIsLoaded = true;
  CheckForScenes();
}

void SceneSyncManager::CheckForScenes() {
  if (!MySceneIsLoaded || !OtherSceneIsLoaded) return;
  if (auto* referee = NetworkGameManager::instance()) referee->InitNetworkPlayer();
}

void SceneSyncManager::ResetValues() {
  MySceneIsLoaded = false;
  OtherSceneIsLoaded = false;
}

}  // namespace dustup
