#pragma once

#include "platform/engine/game_object.h"
#include "scenes/scene_builder.h"

namespace dustup {
class SceneObjectsHolder;
class UIManager;
}  // namespace dustup

namespace dustup::scenes {

// Where the sharing mission and the following mission send the player (settings).
inline constexpr const char* kGameSmartLink = "https://dustup.example/get";
inline constexpr const char* kFollowUsAddress = "https://social.example/dustup";

// The menu scene's progression content: the long-lived missions components with the
// game's mission list, the missions screen and its entries, the mission banner, the
// share component and the daily spinner's page with its wheel.
void BuildProgressionContent(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas);

// The completed-mission banner on a scene's canvas (the menu's and the duel's).
void BuildMissionBanner(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas);

}  // namespace dustup::scenes
