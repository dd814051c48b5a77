#include "app/dustup/window/screen_state.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"
#include "scenes/ui_layout.h"

namespace dustup::app::window {

namespace {

using engine::Animator;
using engine::GameObject;
using engine::Rect;

// Clips with no call at their end that still take a panel away say so by their name.
bool LeavesByName(std::string_view name) {
  constexpr std::array<std::string_view, 6> kLeaving{"Hide", "RollOut", "Exit", "Close", "Out", "Leave"};
  return std::any_of(kLeaving.begin(), kLeaving.end(), [name](std::string_view word) { return name == word; });
}

bool EndsByHandingOver(const engine::AnimationClip& clip) {
  return std::any_of(clip.events.begin(), clip.events.end(),
                     [&clip](const engine::AnimationClip::Event& e) { return e.time >= clip.length; });
}

bool OnScreen(const Rect& r) {
  return r.width > 0.5f && r.height > 0.5f && r.x < engine::kReferenceWidth && r.y < engine::kReferenceHeight &&
         r.x + r.width > 0.0f && r.y + r.height > 0.0f;
}

bool Clickable(const GameObject& object) {
  if (const auto* button = object.GetComponent<engine::Button>()) return button->interactable && button->isActiveAndEnabled();
  if (const auto* field = object.GetComponent<engine::InputField>()) return field->isActiveAndEnabled();
  return false;
}

// What stays over a screen that covers the menu: the objects named so and what lies on them.
bool StaysOver(const GameObject& object) {
  for (const engine::Transform* t = &object.transform(); t; t = t->Parent()) {
    if (scenes::StaysOver(t->gameObject().name())) return true;
  }
  return false;
}

// Whether an object is part of a panel: it lies on it, or the scene keeps it beside the
// panel it shows with.
bool BelongsTo(engine::World& world, const GameObject& object, const GameObject& panel) {
  for (const engine::Transform* t = &object.transform(); t; t = t->Parent()) {
    if (&t->gameObject() == &panel || scenes::StandsOn(t->gameObject().name(), panel.name())) return true;
    if (const std::string_view on = scenes::LiesOn(t->gameObject().name()); !on.empty()) {
      const GameObject* screen = world.Find(std::string(on));
      if (screen && screen != &object && BelongsTo(world, *screen, panel)) return true;
    }
  }
  return false;
}

// A button whose animator rolls the menu of its own children (the duel's emoji menu): the
// roll moves the children, never the button, and the menu is closed until it is opened.
bool RollsItsChildren(const GameObject& object) { return object.GetComponent<engine::Button>() != nullptr; }

// How far down the screen a slide has carried a panel.
float SlideOffset(const Roll& roll) {
  switch (roll.where) {
    case Roll::Where::SlidingIn: return (1.0f - roll.progress) * engine::kReferenceHeight;
    case Roll::Where::SlidingOut: return roll.progress * engine::kReferenceHeight;
    default: return 0.0f;
  }
}

}  // namespace

Roll RollOf(const Animator& animator, std::size_t triggersBefore) {
  const std::vector<std::string>& history = animator.TriggerHistory();
  Roll roll;
  if (history.size() <= triggersBefore) return roll;
  const std::string& trigger = history.back();
  const auto mapped = animator.triggerClips.find(trigger);
  const std::string& clipName = mapped != animator.triggerClips.end() ? mapped->second : trigger;
  const auto clip = animator.clips.find(clipName);
  const bool leaves =
      LeavesByName(clipName) || LeavesByName(trigger) || (clip != animator.clips.end() && EndsByHandingOver(clip->second));
  if (clip != animator.clips.end() && animator.PlayingClip() == clipName && clip->second.length > 0.0f) {
    roll.where = leaves ? Roll::Where::SlidingOut : Roll::Where::SlidingIn;
    roll.progress = std::clamp(animator.ClipTime() / clip->second.length, 0.0f, 1.0f);
    return roll;
  }
  roll.where = leaves ? Roll::Where::Off : Roll::Where::On;
  return roll;
}

void ScreenState::Remember(engine::World& world) {
  ++frame_;
  for (Animator* animator : world.FindObjectsOfType<Animator>()) {
    auto [it, added] = seen_.try_emplace(animator);
    Seen& seen = it->second;
    // Off since the last frame (or never seen, or another animator at the same address):
    // what was fired before it came on is the past.
    if (added || seen.object.get() != &animator->gameObject() || seen.frame + 1 < frame_) {
      seen.object = animator->gameObject().ref();
      seen.triggersBefore = animator->TriggerHistory().size();
      // These panels' whole history counts: they stand off the screen until brought in.
      if (RollsItsChildren(animator->gameObject()) || scenes::StartsRolledOut(animator->gameObject().name())) {
        seen.triggersBefore = 0;
      }
    }
    seen.frame = frame_;
  }
  std::erase_if(seen_, [this](const auto& entry) { return entry.second.frame != frame_; });
}

Roll ScreenState::RollUp(engine::World& world, const GameObject& object) const {
  Roll shown;
  for (const engine::Transform* t = &object.transform(); t; t = t->Parent()) {
    const GameObject& holder = t->gameObject();
    // A panel the scene keeps beside the screen it belongs to shows with that screen.
    if (const std::string_view screen = scenes::LiesOn(holder.name()); !screen.empty()) {
      const GameObject* on = world.Find(std::string(screen));
      if (!on || !on->activeInHierarchy() || RollUp(world, *on).where == Roll::Where::Off) return {Roll::Where::Off, 1.0f};
    }
    const auto* animator = holder.GetComponent<Animator>();
    if (!animator) continue;
    const bool own = &holder == &object;
    if (own && RollsItsChildren(holder)) continue;
    const auto seen = seen_.find(animator);
    const std::size_t before = seen != seen_.end() ? seen->second.triggersBefore : animator->TriggerHistory().size();
    Roll roll = RollOf(*animator, before);
    const bool startsOff = RollsItsChildren(holder) || scenes::StartsRolledOut(holder.name());
    if (startsOff && animator->TriggerHistory().empty()) roll.where = Roll::Where::Off;
    if (roll.where == Roll::Where::Off) return roll;
    if (shown.where == Roll::Where::On) shown = roll;
  }
  return shown;
}

void ScreenState::Update(engine::World& world) {
  Remember(world);
  shown_.clear();
  for (engine::RectTransform* layout : engine::VisibleLayouts(world)) {
    const GameObject& object = layout->gameObject();
    const Roll roll = RollUp(world, object);
    if (roll.where == Roll::Where::Off) continue;
    Rect rect = engine::ReferenceRect(object);
    rect.y += SlideOffset(roll);
    if (!OnScreen(rect)) continue;
    ShownObject shown;
    shown.layout = layout;
    shown.rect = rect;
    shown.sliding = roll.where != Roll::Where::On;
    shown.modal = layout->blocksPointer;
    shown_.push_back(shown);
  }
  Stack(world);
}

// A modal panel that covers the whole screen hides what is not on it (a menu screen over
// the menu's buttons); a smaller one stands over it, dimmed and blocked (a popup). Only
// the topmost modal panel counts: one over another blocks the lower one's content too.
void ScreenState::Stack(engine::World& world) {
  dimmedBelow_ = shown_.size();
  std::size_t top = shown_.size();
  for (std::size_t i = shown_.size(); i-- > 0;) {
    if (shown_[i].modal) {
      top = i;
      break;
    }
  }
  if (top == shown_.size()) return;
  const GameObject& panel = shown_[top].layout->gameObject();
  const Rect& r = shown_[top].rect;
  const bool covers = r.x <= 0.5f && r.y <= 0.5f && r.x + r.width >= engine::kReferenceWidth - 0.5f &&
                      r.y + r.height >= engine::kReferenceHeight - 0.5f;
  // What the scene keeps beside the panel is drawn after what lies on it, over its face.
  std::vector<ShownObject> under, on, beside, over;
  for (ShownObject& s : shown_) {
    const GameObject& object = s.layout->gameObject();
    if (object.transform().IsChildOf(panel.transform())) {
      on.push_back(s);
    } else if (BelongsTo(world, object, panel)) {
      beside.push_back(s);
    } else if (covers && StaysOver(object)) {
      over.push_back(s);
    } else if (!covers) {
      s.blocked = true;
      under.push_back(s);
    }
  }
  dimmedBelow_ = covers ? shown_.size() : under.size();
  shown_ = std::move(under);
  shown_.insert(shown_.end(), on.begin(), on.end());
  shown_.insert(shown_.end(), beside.begin(), beside.end());
  shown_.insert(shown_.end(), over.begin(), over.end());
  if (dimmedBelow_ > shown_.size()) dimmedBelow_ = shown_.size();
}

const ShownObject* ScreenState::Find(const GameObject& object) const {
  for (const ShownObject& shown : shown_) {
    if (&shown.layout->gameObject() == &object) return &shown;
  }
  return nullptr;
}

GameObject* ScreenState::HitTest(const engine::Vector2& point) const {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    if (it->blocked) return nullptr;
    GameObject& object = it->layout->gameObject();
    const bool inside = it->rect.Contains(point);
    if (inside && Clickable(object)) return it->sliding ? nullptr : &object;
    if (it->modal) return nullptr;
  }
  return nullptr;
}

GameObject* ScreenState::TopmostAt(const engine::Vector2& point) const {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    // An empty holder that draws nothing covers nothing.
    const GameObject& o = it->layout->gameObject();
    const bool draws = it->layout->fill.a > 0.0f || it->modal || o.GetComponent<engine::Text>() ||
                       o.GetComponent<engine::Image>() || o.GetComponent<engine::Button>() ||
                       o.GetComponent<engine::InputField>();
    if (draws && it->rect.Contains(point)) return &it->layout->gameObject();
  }
  return nullptr;
}

}  // namespace dustup::app::window
