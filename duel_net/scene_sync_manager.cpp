#include "duel_net/scene_sync_manager.h"

#include "duel/network_game_manager.h"

namespace dustup {

void SceneSyncManager::MySceneLoaded() {
  MySceneIsLoaded = true;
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
