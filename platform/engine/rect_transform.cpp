/*
 * Turns anchored layouts into rectangles on the reference screen, finds what lies under a point,
 * and fits that screen into a window. ReferenceRect climbs the transform parents to the screen and
 * places each layout on the way back; nothing is cached, so a moved parent shows in the next call.
 * Both point searches walk VisibleLayouts backwards to meet the topmost object first. They take
 * reference units, so pixels must go through ScreenFit::ToReference before them.
 */
#include "platform/engine/rect_transform.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace dustup::engine {

void RectTransform::Pin(const Vector2& anchor, const Vector2& size, const Vector2& offset) {
  anchorMin = anchorMax = anchor;
  // Size 200 by 100 at anchor 0.5, 0.5 gives offsets -100, -50 and 100, 50, so on the 1080 by 1920
  // screen the corners land at 440, 910 and 640, 1010.
  offsetMin = offset - size * 0.5f;
  offsetMax = offset + size * 0.5f;
}

void RectTransform::Stretch(float margin) {
  anchorMin = Vector2(0.0f);
  anchorMax = Vector2(1.0f);
  offsetMin = Vector2(margin);
  offsetMax = Vector2(-margin);
}

namespace {

const RectTransform* LayoutOf(const GameObject& object) { return object.GetComponent<RectTransform>(); }

Rect Screen() { return {0.0f, 0.0f, kReferenceWidth, kReferenceHeight}; }

Rect Place(const RectTransform& layout, const Rect& parent) {
  const Vector2 size{parent.width, parent.height};
  const Vector2 origin{parent.x, parent.y};
  const Vector2 min = origin + layout.anchorMin * size + layout.offsetMin;
  const Vector2 max = origin + layout.anchorMax * size + layout.offsetMax;
  // Crossed corners would give a negative size; such a box collapses to its middle.
  const Vector2 low = glm::min(min, max);
  // Each axis is sorted by itself: x corners 600 and 480 give x 480 and width 120.
  const Vector2 high = glm::max(min, max);
  return {low.x, low.y, high.x - low.x, high.y - low.y};
}

bool Clickable(const GameObject& object) {
  // A button decides alone: when it is disabled, an input field on the same object is not
  // consulted.
  if (const auto* button = object.GetComponent<Button>()) return button->interactable && button->isActiveAndEnabled();
  if (const auto* field = object.GetComponent<InputField>()) return field->isActiveAndEnabled();
  return false;
}

}  // namespace

Rect ReferenceRect(const GameObject& object) {
  const RectTransform* layout = LayoutOf(object);
  const Transform* parent = object.transform().Parent();
  const Rect outer = parent ? ReferenceRect(parent->gameObject()) : Screen();
  // An object without a layout hands its parent's rectangle on unchanged.
  return layout ? Place(*layout, outer) : outer;
}

std::vector<RectTransform*> VisibleLayouts(const World& world) {
  // Components are kept in the order they were made, and a layout is always given to a
  // parent before its children, so that order already draws parents first.
  return world.FindObjectsOfType<RectTransform>();
}

GameObject* HitTest(const World& world, const Vector2& point) {
  const std::vector<RectTransform*> layouts = VisibleLayouts(world);
  for (auto it = layouts.rbegin(); it != layouts.rend(); ++it) {
    GameObject& object = (*it)->gameObject();
    if (!ReferenceRect(object).Contains(point)) continue;
    if (Clickable(object)) return &object;
    // A disabled button without this flag lets the search go on to what lies beneath.
    if ((*it)->blocksPointer) return nullptr;
  }
  return nullptr;
}

GameObject* TopmostAt(const World& world, const Vector2& point) {
  const std::vector<RectTransform*> layouts = VisibleLayouts(world);
  for (auto it = layouts.rbegin(); it != layouts.rend(); ++it) {
    if (ReferenceRect((*it)->gameObject()).Contains(point)) return &(*it)->gameObject();
  }
  return nullptr;
}

ScreenFit ScreenFit::For(const Vector2& windowPixels) {
  ScreenFit fit;
  // An empty window keeps scale 1, since ToReference divides by it.
  if (windowPixels.x <= 0.0f || windowPixels.y <= 0.0f) return fit;
  // A 1080 by 2400 window has ratios 1 and 1.25, so the scale is 1 and 240 pixels stay free above
  // and below.
  fit.scale = std::min(windowPixels.x / kReferenceWidth, windowPixels.y / kReferenceHeight);
  fit.origin = (windowPixels - Vector2(kReferenceWidth, kReferenceHeight) * fit.scale) * 0.5f;
  return fit;
}

}  // namespace dustup::engine
