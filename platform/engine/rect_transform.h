#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace dustup::engine {

class GameObject;
class World;

// The screen every layout is written for: a phone held in portrait. A window of any
// other size shows it scaled to fit, letterboxed.
inline constexpr float kReferenceWidth = 1080.0f;
inline constexpr float kReferenceHeight = 1920.0f;

// An axis-aligned rectangle; x grows to the right and y downwards, from the top-left
// corner of the screen.
struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

  bool Contains(const Vector2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool operator==(const Rect&) const = default;
};

// Where a UI object sits in its parent's rectangle: its corners are anchored at
// fractions of the parent (0,0 the top-left, 1,1 the bottom-right) and moved by offsets
// in reference units. Equal anchors pin a fixed-size box; spread anchors stretch it.
class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.0f}, anchorMax{1.0f};
  Vector2 offsetMin{0.0f}, offsetMax{0.0f};
  // A panel's background; a zero alpha draws nothing behind the object's own content.
  glm::vec4 fill{0.0f};
  // The height of a label's letters, in reference units.
  float textSize = 44.0f;
  // A pointer over this object stops here even when it is no button: a popup's panel
  // keeps the taps from the screen behind it.
  bool blocksPointer = false;
  // An object without a label of its own (a bare button, an empty panel) shows its name
  // as a caption, so a screen without art still says what it is.
  bool caption = true;
  // The caption to show instead of the object's name, when there is a better one.
  std::string captionText;
  // Placed by the automatic rule rather than by a screen's layout.
  bool automatic = false;

  // A box of `size` centred on `anchor` of the parent, moved by `offset`.
  void Pin(const Vector2& anchor, const Vector2& size, const Vector2& offset = Vector2(0.0f));
  // Fills the parent, inset by `margin` on every side.
  void Stretch(float margin = 0.0f);

  std::string_view ClassName() const override { return "RectTransform"; }
};

// The object's rectangle in reference units, through its chain of laid-out parents; a
// parent without a layout counts as the whole screen.
Rect ReferenceRect(const GameObject& object);

// The UI objects on screen now, in drawing order: each object's parents before it,
// older trees before newer ones.
std::vector<RectTransform*> VisibleLayouts(const World& world);

// The clickable object under a point in reference units: the topmost active button that
// can be clicked, or input field; null when there is none or a blocking panel is above.
GameObject* HitTest(const World& world, const Vector2& point);

// The topmost UI object on screen at a point, clickable or not; null over nothing.
GameObject* TopmostAt(const World& world, const Vector2& point);

// How the reference screen fits into a window of some size in pixels.
struct ScreenFit {
  float scale = 1.0f;
  Vector2 origin{0.0f};  // the reference screen's top-left corner, in window pixels

  static ScreenFit For(const Vector2& windowPixels);
  Vector2 ToReference(const Vector2& pixel) const { return (pixel - origin) / scale; }
  Vector2 ToPixels(const Vector2& reference) const { return origin + reference * scale; }
};

}  // namespace dustup::engine
