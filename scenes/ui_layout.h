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
  // Whether the object shows its written caption or title; overlays turn it off.
  bool caption = true;
  std::string_view captionText;  // the title of a panel or screen
  // A child of a list that keeps this place rather than taking the next cell (the
  // player's own row under a leaderboard's first rows).
  bool ownPlace = false;
};

// Whether an object's own name fits a pattern: "Name", "Prefix*", "*Suffix" or "*Part*".
bool NameMatches(std::string_view pattern, std::string_view name);

// Whether a layout's name is the object's: "Name", "Prefix*", or either after "Parent/".
bool MatchesObject(std::string_view pattern, const engine::GameObject& object);

// A box of `size` centred on `anchor` of the parent.
UiLayout Pinned(std::string_view name, engine::Vector2 anchor, engine::Vector2 size, float textSize = 44.0f);
// A box at x, y of the parent's top-left corner, in reference units.
UiLayout At(std::string_view name, float x, float y, float width, float height, float textSize = 44.0f);
// Fills the parent, inset by `margin`.
UiLayout Stretched(std::string_view name, float margin = 0.0f);
// Takes no room and shows nothing: objects that only hold sounds or places.
UiLayout Hidden(std::string_view name);

UiLayout WithFill(UiLayout layout, glm::vec4 fill, bool blocksPointer = false);
UiLayout WithoutCaption(UiLayout layout);

// A drawn sign beside or instead of a caption.
enum class Icon { None, Silver, Gold, Lock, Back, Close };

// What a player reads on an object that has no label of its own, in both languages.
struct Caption {
  std::string_view name;
  std::string_view english, arabic;
  Icon icon = Icon::None;
};

// Objects the window draws as a shape of their own rather than a box: the spinner's wheel
// (its slices and prizes round it, turned as the wheel turns) and its arrow.
enum class Widget { None, Wheel, WheelArrow };
Widget WidgetOf(std::string_view objectName);

// The caption written for an object, by its name; null for none.
const Caption* WrittenCaption(std::string_view objectName);

// A list whose rows are its children, in their order, in `columns` columns of cells of
// `cell` size with `gap` between them; rows past `shownRows` wait below the screen (the
// list shows its first ones).
struct ListLayout {
  std::string_view name;
  engine::Vector2 cell{1000.0f, 100.0f};
  float gap = 10.0f;
  int columns = 1;
  int shownRows = 1000;
};
// The list layout of an object, by its name; null for none.
const ListLayout* ListOf(const engine::GameObject& object);

// Objects that stay over a screen that covers the menu (the balances, the item's name).
bool StaysOver(std::string_view objectName);

// Objects the scene keeps beside a popup that stand on it, over its dimmer (the match's
// outcome and the way on, beside the result's board).
bool StandsOn(std::string_view objectName, std::string_view panelName);

// Panels that stand off the screen until their animator brings them in (the chat).
bool StartsRolledOut(std::string_view objectName);
// The screen a panel shows with, when the scene keeps the panel elsewhere in its tree
// (the leaderboard's board beside its screen); empty for none.
std::string_view LiesOn(std::string_view objectName);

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
