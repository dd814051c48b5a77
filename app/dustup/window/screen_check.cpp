#include "app/dustup/window/screen_check.h"

#include <algorithm>
#include <set>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup::app::window {

namespace {

using engine::GameObject;
using engine::Rect;

// Letters smaller than this, in reference units, are too small to read on a phone.
constexpr float kSmallestLetters = 22.0f;
// Boxes may touch along an edge; this much of one inside another is an overlap.
constexpr float kOverlap = 6.0f;
// A letter may stand out of its box by anti-aliasing's pixel.
constexpr float kSlack = 1.5f;

bool Clickable(const GameObject& object) {
  if (const auto* button = object.GetComponent<engine::Button>()) return button->interactable && button->isActiveAndEnabled();
  return object.GetComponent<engine::InputField>() != nullptr;
}

float Overlap(const Rect& a, const Rect& b) {
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return std::min(w, h);
}

bool Within(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.width <= outer.x + outer.width + kSlack && inner.y + inner.height <= outer.y + outer.height + kSlack;
}

bool Draws(const GameObject& o) {
  return o.GetComponent<engine::Text>() || o.GetComponent<engine::Button>() || o.GetComponent<engine::InputField>() ||
         o.GetComponent<engine::Image>();
}

Rect PixelsOf(const Rect& r, const engine::ScreenFit& fit) {
  const engine::Vector2 corner = fit.ToPixels({r.x, r.y});
  return {corner.x, corner.y, r.width * fit.scale, r.height * fit.scale};
}

// Built by appending: GCC 12's Release build reads the chain of + as an overlapping copy.
std::string Where(const Rect& r) {
  std::string where = "(";
  where += std::to_string(static_cast<int>(r.x));
  where += ", ";
  where += std::to_string(static_cast<int>(r.y));
  where += ", ";
  where += std::to_string(static_cast<int>(r.width));
  where += " x ";
  where += std::to_string(static_cast<int>(r.height));
  where += ")";
  return where;
}

void CheckOverlaps(const ScreenState& screen, std::vector<std::string>& problems) {
  std::vector<const ShownObject*> live;
  for (const ShownObject& s : screen.Objects()) {
    if (!s.blocked && !s.sliding && Clickable(s.layout->gameObject())) live.push_back(&s);
  }
  for (std::size_t i = 0; i < live.size(); ++i) {
    for (std::size_t j = i + 1; j < live.size(); ++j) {
      const engine::Transform& a = live[i]->layout->transform();
      const engine::Transform& b = live[j]->layout->transform();
      if (a.IsChildOf(b) || b.IsChildOf(a)) continue;
      if (Overlap(live[i]->rect, live[j]->rect) > kOverlap) {
        problems.push_back("\"" + a.gameObject().name() + "\" " + Where(live[i]->rect) + " and \"" + b.gameObject().name() +
                           "\" " + Where(live[j]->rect) + " overlap");
      }
    }
  }
}

void CheckTexts(const ScreenState& screen, const std::vector<DrawnLabel>& labels, const engine::ScreenFit& fit,
                std::vector<std::string>& problems) {
  std::set<std::string> read;
  for (const DrawnLabel& l : labels) {
    read.insert(l.object);
    if (!Within(l.pixels, l.box)) problems.push_back("\"" + l.text + "\" runs out of its box on \"" + l.object + "\"");
    if (l.pixels.height < kSmallestLetters * fit.scale * 0.75f) {
      problems.push_back("\"" + l.text + "\" on \"" + l.object + "\" is too small to read");
    }
    // Its name, as it stands or in words ("Kills Tab"), when nobody wrote that caption.
    if (l.text == l.object || (l.text == scenes::CaptionFor(l.object) && !scenes::WrittenCaption(l.object))) {
      problems.push_back("\"" + l.object + "\" shows its own name");
    }
  }
  for (const ShownObject& s : screen.Objects()) {
    const GameObject& o = s.layout->gameObject();
    if (s.blocked || s.sliding) continue;
    if (o.GetComponent<engine::Button>() && Clickable(o) && !read.count(o.name())) {
      // A label of the button's own children reads for it.
      const Rect box = PixelsOf(s.rect, fit);
      const bool labelled =
          std::any_of(labels.begin(), labels.end(), [&box](const DrawnLabel& l) { return Within(l.pixels, box); });
      const scenes::Caption* written = scenes::WrittenCaption(o.name());
      if (!labelled && !(written && written->icon != scenes::Icon::None)) {
        problems.push_back("\"" + o.name() + "\" is a button with nothing on it to read");
      }
    }
    if (s.layout->automatic && Draws(o)) problems.push_back("\"" + o.name() + "\" has no designed place " + Where(s.rect));
  }
}

}  // namespace

std::vector<std::string> CheckScreen(const ScreenState& screen, const std::vector<DrawnLabel>& labels,
                                     const engine::ScreenFit& fit) {
  std::vector<std::string> problems;
  CheckOverlaps(screen, problems);
  CheckTexts(screen, labels, fit, problems);
  return problems;
}

std::string CheckPress(const ScreenState& screen, const GameObject& object, const engine::Vector2& point) {
  const ShownObject* shown = screen.Find(object);
  if (!shown) return "\"" + object.name() + "\" is not on screen";
  if (shown->blocked) return "\"" + object.name() + "\" lies under a popup";
  if (!shown->rect.Contains(point)) return "the press is outside \"" + object.name() + "\"";
  const GameObject* top = screen.TopmostAt(point);
  // Letters over a button (its caption kept beside it in the scene) do not hide it.
  const ShownObject* over = top ? screen.Find(*top) : nullptr;
  const bool lettersOnly = over && top->GetComponent<engine::Text>() && over->layout->fill.a <= 0.0f && !over->modal &&
                           !top->GetComponent<engine::Button>();
  if (top && top != &object && !lettersOnly && !top->transform().IsChildOf(object.transform())) {
    return "\"" + object.name() + "\" is under \"" + top->name() + "\" where it is pressed";
  }
  if (screen.HitTest(point) != &object) return "\"" + object.name() + "\" does not take the press where it shows";
  return "";
}

}  // namespace dustup::app::window
