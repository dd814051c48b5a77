#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/rect_transform.h"
#include "platform/engine/world.h"

namespace dustup::scenes {

// A screen's placement of one of its UI objects, by the object's name. Anchors and
// offsets follow RectTransform: fractions of the parent's rectangle, then reference
// units (a 1080 x 1920 portrait screen, y downwards).
struct UiLayout {
  std::string_view name;
  engine::Vector2 anchorMin{0.0f}, anchorMax{1.0f};
  engine::Vector2 offsetMin{0.0f}, offsetMax{0.0f};
  glm::vec4 fill{0.0f};
  float textSize = 44.0f;
  bool blocksPointer = false;
  // Empty objects on a screen show their name as a caption, so a screen without art
  // still says what it is; overlays and places turn it off.
  bool caption = true;
  std::string_view captionText;  // instead of the name
};

// A box of `size` centred on `anchor` of the parent.
UiLayout Pinned(std::string_view name, engine::Vector2 anchor, engine::Vector2 size, float textSize = 44.0f);
// Fills the parent, inset by `margin`.
UiLayout Stretched(std::string_view name, float margin = 0.0f);
// Takes no room and shows nothing: objects that only hold sounds or places.
UiLayout Hidden(std::string_view name);

UiLayout WithFill(UiLayout layout, glm::vec4 fill, bool blocksPointer = false);
UiLayout WithoutCaption(UiLayout layout);

// The layouts of the menu scene's and the game scene's screens.
const std::vector<UiLayout>& MenuLayouts();
const std::vector<UiLayout>& GameLayouts();

// Whether an object roots a tree of UI objects: the scenes' canvases and the duel's HUD.
bool IsCanvas(const engine::GameObject& object);

// "SubmitDisplayNameButton" -> "Submit Display Name": what a button or an empty panel
// without a label of its own shows.
std::string CaptionFor(std::string_view objectName);

// Gives every object on a canvas that has no layout yet one: the active scene's layout
// for its name, or the automatic one (empty containers fill their parent, popups sit in
// the middle, everything else stacks in rows from the parent's top). Safe to call every
// frame: objects laid out before are left as they are. Returns how many were laid out.
int ApplyLayouts(engine::World& world);

}  // namespace dustup::scenes
