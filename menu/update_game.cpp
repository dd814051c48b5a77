/*
 * Opens the Google Play address in the device's browser. An empty address is only logged, and
 * without a browser service nothing happens.
 */
#include "menu/update_game.h"

#include "platform/device/browser.h"
#include "platform/engine/world.h"

namespace dustup {

void UpdateGame::UpdateGameButton() {
  if (GooglePlayLink.empty()) {
    world().log().Log("UpdateGame: no store address is set");
    return;
  }
  if (platform::Browser* browser = world().Service<platform::Browser>()) browser->OpenURL(GooglePlayLink);
}

}  // namespace dustup
