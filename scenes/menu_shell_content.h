#pragma once

#include "platform/engine/game_object.h"

namespace dustup {
class SceneObjectsHolder;
class UIManager;
}  // namespace dustup

namespace dustup::scenes {

class SceneBuilder;

// The addresses the menu's buttons open: settings of the scene.
struct MenuLinks {
  const char* privacyPolicy = "https://dustup.example/privacy";
  const char* socialPage = "https://dustup.example/follow";
  const char* googlePlay = "https://dustup.example/store/android";
  const char* appStore = "https://dustup.example/store/ios";
};

// The menu shell's own screens and buttons: the lobby and the mode buttons, the screens'
// frame and their ways in and out, the settings with the language switch, the consent
// panel, the rate-us counter, the update button and the outside links.
void BuildMenuShellContent(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas,
                           const MenuLinks& links = {});

}  // namespace dustup::scenes
