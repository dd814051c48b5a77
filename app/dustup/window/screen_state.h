#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/engine/rect_transform.h"
#include "platform/engine/ref.h"
#include "platform/engine/world.h"

namespace dustup::engine {
class Animator;
}

namespace dustup::app::window {

// One UI object as the screen shows it now.
struct ShownObject {
  engine::RectTransform* layout = nullptr;
  engine::Rect rect;  // reference units, where it shows: a sliding panel is on its way
  // A roll-in or roll-out is playing on it or a panel it lies on: drawn, not clickable.
  bool sliding = false;
  // It keeps the pointer from what lies under it (a popup, a menu screen): what was drawn
  // before it is dimmed and out of reach, inside its box or not.
  bool modal = false;
  // Under a modal panel drawn after it.
  bool blocked = false;
};

// Where an animated panel is: on the screen, sliding in or out, or rolled out. Learnt from
// the clip its animator's last trigger played: a clip that ends by handing over (turning
// the panel off, telling the menu it is hidden) or one that leaves by its name takes the
// panel away; any other brings it. Triggers fired before the panel last came on are its
// past and say nothing.
struct Roll {
  enum class Where { On, SlidingIn, SlidingOut, Off };
  Where where = Where::On;
  float progress = 1.0f;  // of the slide, 0 to 1
};
Roll RollOf(const engine::Animator& animator, std::size_t triggersBefore);

// What the window draws and what takes the pointer, both from the World's own state: an
// object is shown when it is active, laid out, not rolled out by its animator or a
// parent's, and at least partly on the screen. Drawing and clicking read the same list,
// so nothing is clicked that is not drawn, and nothing drawn under a popup is clicked.
class ScreenState {
 public:
  // Call once a frame, after the World's frame and before drawing or hit testing.
  void Update(engine::World& world);

  const std::vector<ShownObject>& Objects() const { return shown_; }
  const ShownObject* Find(const engine::GameObject& object) const;
  bool Shown(const engine::GameObject& object) const { return Find(object) != nullptr; }

  // The clickable object under a point in reference units: the topmost shown button or
  // field there; null over nothing clickable, over a blocking panel, or outside the
  // topmost modal panel.
  engine::GameObject* HitTest(const engine::Vector2& point) const;
  // The topmost shown object at a point, clickable or not.
  engine::GameObject* TopmostAt(const engine::Vector2& point) const;
  // The place in Objects() of a popup standing over a dimmed screen: everything before it
  // is drawn under a dimmer. Objects().size() when no popup stands.
  std::size_t DimmedBelow() const { return dimmedBelow_; }

 private:
  struct Seen {
    engine::Ref<engine::GameObject> object;
    std::size_t triggersBefore = 0;
    std::uint64_t frame = 0;
  };
  void Remember(engine::World& world);
  // The slide of the object's own animator and its parents'; Off when any is rolled out.
  Roll RollUp(engine::World& world, const engine::GameObject& object) const;
  void Stack(engine::World& world);

  std::vector<ShownObject> shown_;
  std::map<const engine::Animator*, Seen> seen_;
  std::uint64_t frame_ = 0;
  std::size_t dimmedBelow_ = 0;
};

}  // namespace dustup::app::window
