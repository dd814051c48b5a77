#include "scenes/scenes.h"

namespace dustup::scenes {

void RegisterScenes(engine::World& world, const SceneSettings& settings) {
  RegisterResources(world, settings);
  // The menu scene's name keeps the "Lobby" the characters look for to pick their
  // menu animations.
  world.RegisterScene(kMenuSceneIndex, "Lobby", [](engine::World& w) { BuildMenuScene(w); });
  world.RegisterScene(kGameSceneIndex, "Game", [settings](engine::World& w) { BuildGameScene(w, settings); });
}

}  // namespace dustup::scenes
