#pragma once

#include <string>
#include <vector>

#include "app/dustup/window/screen_state.h"
#include "app/dustup/window/ui_renderer.h"

namespace dustup::app::window {

// What is wrong with a screen as a player sees it, one line each; empty when nothing is:
// two visible buttons or fields over each other (a popup over a blocked screen is no
// fault), a text out of its box or too small to read, a text that is an object's name, a
// button with nothing on it to read, an object that only the automatic rule placed.
std::vector<std::string> CheckScreen(const ScreenState& screen, const std::vector<DrawnLabel>& labels,
                                     const engine::ScreenFit& fit);

// Why a press at `point` on `object` would not be the player's: it is not shown, or
// something else is topmost there. Empty when the press is fair.
std::string CheckPress(const ScreenState& screen, const engine::GameObject& object, const engine::Vector2& point);

}  // namespace dustup::app::window
