#pragma once

#include "platform/engine/world.h"
#include "scenes/scene_settings.h"

namespace dustup::scenes {

// Registers both scenes and every resource with a World, as the build's scene list does.
void RegisterScenes(engine::World& world, const SceneSettings& settings = {});

void BuildMenuScene(engine::World& world);
void BuildGameScene(engine::World& world, const SceneSettings& settings);
void RegisterResources(engine::World& world, const SceneSettings& settings);

}  // namespace dustup::scenes
