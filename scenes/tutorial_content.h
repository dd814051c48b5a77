#pragma once

#include "platform/engine/game_object.h"
#include "scenes/scene_builder.h"

namespace dustup::scenes {

// The welcome screen a new player sees instead of the menu: a greeting and the button
// that starts the tutorial duel against the coach. Built into the menu scene's
// "WelcomeCanvas".
void BuildTutorialWelcome(SceneBuilder& b, engine::GameObject& welcomeCanvas);

}  // namespace dustup::scenes
