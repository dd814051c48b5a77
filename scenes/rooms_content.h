#pragma once

#include "platform/engine/game_object.h"
#include "scenes/scene_builder.h"

namespace dustup {
class UIManager;
}

namespace dustup::scenes {

// The model of one row of the custom room list.
inline constexpr const char* kCustomRoomRow = "UI/CustomRoomRow";

// The menu's custom rooms and friend challenges: the button that opens the room list,
// the list with its row template, the room-creation popup and the challenge side popup,
// with the component that drives each. The shell's lobby buttons open and close them.
void BuildRoomsContent(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas);

}  // namespace dustup::scenes
