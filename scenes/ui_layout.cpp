#include "scenes/ui_layout.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"
#include "scenes/scene_settings.h"

namespace dustup::scenes {

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

// These sizes are in reference units, like the offsets of UiLayout.
constexpr float kRowHeight = 84.0f;
constexpr float kRowGap = 10.0f;
constexpr float kRowMargin = 24.0f;
constexpr float kPopupTitle = 110.0f;
const glm::vec4 kPopupFill{0.22f, 0.16f, 0.11f, 0.94f};
const glm::vec4 kButtonFill{0.55f, 0.33f, 0.16f, 1.0f};
const glm::vec4 kEmptyFill{0.3f, 0.24f, 0.18f, 0.55f};

bool HasUiComponent(const GameObject& o) {
  return o.GetComponent<engine::Text>() || o.GetComponent<engine::Image>() || o.GetComponent<engine::Button>() ||
         o.GetComponent<engine::InputField>() || o.GetComponent<engine::ScrollRect>();
}

// Matches "Popup" anywhere in the name, not only at its end, so renaming an object can change how
// it is laid out.
bool IsPopup(const GameObject& o) { return o.name().find("Popup") != std::string::npos; }

}  // namespace

bool NameMatches(std::string_view pattern, std::string_view name) {
  if (pattern.size() > 2 && pattern.front() == '*' && pattern.back() == '*') {
    return name.find(pattern.substr(1, pattern.size() - 2)) != std::string_view::npos;
  }
  if (pattern.size() > 1 && pattern.front() == '*') {
    pattern.remove_prefix(1);
    return name.size() >= pattern.size() && name.substr(name.size() - pattern.size()) == pattern;
  }
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return name.substr(0, pattern.size()) == pattern;
  }
  return pattern == name;
}

bool MatchesObject(std::string_view pattern, const GameObject& object) {
  const auto slash = pattern.find('/');
  if (slash == std::string_view::npos) return NameMatches(pattern, object.name());
  const engine::Transform* parent = object.transform().Parent();
  return parent && NameMatches(pattern.substr(0, slash), parent->gameObject().name()) &&
         NameMatches(pattern.substr(slash + 1), object.name());
}

namespace {

// An entry that names the parent too wins over one that names the object alone.
const UiLayout* Find(const std::vector<UiLayout>& table, const GameObject& object) {
  const UiLayout* plain = nullptr;
  for (const UiLayout& layout : table) {
    if (!MatchesObject(layout.name, object)) continue;
    if (layout.name.find('/') != std::string_view::npos) return &layout;
    if (!plain) plain = &layout;
  }
  return plain;
}

void Apply(const UiLayout& from, RectTransform& to) {
  to.anchorMin = from.anchorMin;
  to.anchorMax = from.anchorMax;
  to.offsetMin = from.offsetMin;
  to.offsetMax = from.offsetMax;
  to.fill = from.fill;
  to.textSize = from.textSize;
  to.blocksPointer = from.blocksPointer;
  to.caption = from.caption;
  // The table holds only a view of the text; the component gets a string of its own.
  to.captionText = std::string(from.captionText);
}

// The place of a child among its parent's children that stack in rows.
int RowIndex(const GameObject& object) {
  const engine::Transform* parent = object.transform().Parent();
  if (!parent) return 0;
  int row = 0;
  // Every sibling counts, including those placed by the table, so a table entry among automatic
  // rows leaves its slot empty.
  for (engine::Transform* sibling : parent->Children()) {
    if (&sibling->gameObject() == &object) return row;
    ++row;
  }
  return row;
}

// Example: in a parent 1920 high with 10 children, top is 24 and room 1872, so a row keeps its
// full 84 and the third child starts at 24 + 2 * 94 = 212. With 40 children a row shrinks to 1872
// / 40 - 10 = 36.8.
void AutomaticRow(GameObject& object, RectTransform& layout) {
  const engine::Transform* parent = object.transform().Parent();
  const int count = parent ? static_cast<int>(parent->ChildCount()) : 1;
  const engine::Rect outer = parent ? engine::ReferenceRect(parent->gameObject())
                                    : engine::Rect{0.0f, 0.0f, engine::kReferenceWidth, engine::kReferenceHeight};
  // Inside a popup the rows start at 134 instead of 24, which leaves the title's height free.
  const float top = kRowMargin + (parent && IsPopup(parent->gameObject()) ? kPopupTitle : 0.0f);
  // Kept at 1 or more, so a parent smaller than its margins does not give a negative room.
  const float room = std::max(outer.height - top - kRowMargin, 1.0f);
  // Rows shrink when there are more of them than the parent has room for.
  const float row = std::min(kRowHeight, room / static_cast<float>(std::max(count, 1)) - kRowGap);
  const float y = top + static_cast<float>(RowIndex(object)) * (row + kRowGap);
  // Both anchors lie on the parent's top edge and span its width, so the vertical offsets are
  // plain distances downwards.
  layout.anchorMin = {0.0f, 0.0f};
  layout.anchorMax = {1.0f, 0.0f};
  layout.offsetMin = {kRowMargin, y};
  // With very many children row can fall below zero: 200 in a room of 1872 give 9.36 - 10. The
  // height is then held at 1, while the step from row to row stays positive at 9.36.
  layout.offsetMax = {-kRowMargin, y + std::max(row, 1.0f)};
  layout.textSize = std::clamp(row * 0.55f, 12.0f, 44.0f);
  if (object.GetComponent<engine::Button>()) layout.fill = kButtonFill;
  // An object with no UI component and no children would otherwise be invisible, so it gets a
  // faint fill.
  if (!HasUiComponent(object) && object.transform().ChildCount() == 0) layout.fill = kEmptyFill;
}

// A row of a designed list: its cell by its place among its siblings.
void ListRow(GameObject& object, const ListLayout& list, RectTransform& layout) {
  const int index = RowIndex(object);
  const int column = index % std::max(list.columns, 1);
  const int row = index / std::max(list.columns, 1);
  const float x = static_cast<float>(column) * (list.cell.x + list.gap);
  // Rows past the shown ones wait far below, where nothing is drawn or hit.
  const float y = row < list.shownRows ? static_cast<float>(row) * (list.cell.y + list.gap) : 100000.0f;
  layout.anchorMin = layout.anchorMax = Vector2(0.0f);
  layout.offsetMin = {x, y};
  layout.offsetMax = {x + list.cell.x, y + list.cell.y};
}

void Automatic(GameObject& object, RectTransform& layout) {
  layout.automatic = true;
  // Popups are tested first; a popup with children but no UI component would otherwise count as a
  // container and fill its parent.
  if (IsPopup(object)) {
    layout.Pin({0.5f, 0.5f}, {940.0f, 1100.0f});
    layout.fill = kPopupFill;
    layout.blocksPointer = true;
  } else if (IsCanvas(object) || (!HasUiComponent(object) && object.transform().ChildCount() > 0)) {
    layout.Stretch();
  } else {
    AutomaticRow(object, layout);
  }
}

// Parents before children, so that the order layouts are made in is the drawing order.
int LayOut(GameObject& object, const std::vector<UiLayout>& table) {
  int added = 0;
  if (!object.GetComponent<RectTransform>()) {
    auto& layout = object.AddComponent<RectTransform>();
    ++added;
    const engine::Transform* parent = object.transform().Parent();
    const ListLayout* list = parent ? ListOf(parent->gameObject()) : nullptr;
    const UiLayout* entry = Find(table, object);
    if (entry) Apply(*entry, layout);
    if (list && !(entry && entry->ownPlace)) {
      ListRow(object, *list, layout);
    } else if (!entry) {
      Automatic(object, layout);
    }
  }
  // A copy: laying out never changes the hierarchy, but the list is the parent's own.
  const std::vector<engine::Transform*> children = object.transform().Children();
  for (engine::Transform* child : children) added += LayOut(child->gameObject(), table);
  return added;
}

int LayOutCanvases(GameObject& object, const std::vector<UiLayout>& table) {
  // The search stops at the outermost canvas, since LayOut covers everything below it, nested
  // canvases included. Objects under no canvas get no layout.
  if (IsCanvas(object)) return LayOut(object, table);
  int added = 0;
  const std::vector<engine::Transform*> children = object.transform().Children();
  for (engine::Transform* child : children) added += LayOutCanvases(child->gameObject(), table);
  return added;
}

// The roots of the trees on screen. An object without components is found through the
// components of its children; the screens' own canvases also by name, since a canvas
// may be an empty screen of its own (the welcome of a new player).
std::vector<GameObject*> ActiveRoots(engine::World& world) {
  std::vector<GameObject*> roots;
  auto add = [&roots](GameObject* root) {
    // Many components share one root, so each root is added once, in the order first found.
    if (root && std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
  };
  for (std::string_view canvas : {"MainCanvas", "WelcomeCanvas", "Canvas"}) {
    if (GameObject* found = world.Find(std::string(canvas))) add(&found->transform().Root()->gameObject());
  }
  for (engine::Component* c : world.FindObjectsOfType<engine::Component>()) add(&c->transform().Root()->gameObject());
  return roots;
}

}  // namespace

// The offsets are half the size to either side of the anchor: a size of 200 x 100 gives -100, -50
// and 100, 50.
UiLayout Pinned(std::string_view name, Vector2 anchor, Vector2 size, float textSize) {
  UiLayout layout;
  layout.name = name;
  layout.anchorMin = layout.anchorMax = anchor;
  layout.offsetMin = -size * 0.5f;
  layout.offsetMax = size * 0.5f;
  layout.textSize = textSize;
  return layout;
}

UiLayout At(std::string_view name, float x, float y, float width, float height, float textSize) {
  UiLayout layout;
  layout.name = name;
  layout.anchorMin = layout.anchorMax = Vector2(0.0f);
  layout.offsetMin = {x, y};
  layout.offsetMax = {x + width, y + height};
  layout.textSize = textSize;
  return layout;
}

// Relies on the default anchors 0 and 1, which span the parent; the far offset is negative because
// it is measured inwards from the far edge.
UiLayout Stretched(std::string_view name, float margin) {
  UiLayout layout;
  layout.name = name;
  layout.offsetMin = Vector2(margin);
  layout.offsetMax = Vector2(-margin);
  return layout;
}

UiLayout Hidden(std::string_view name) { return WithoutCaption(Pinned(name, {0.0f, 0.0f}, {0.0f, 0.0f})); }

UiLayout WithFill(UiLayout layout, glm::vec4 fill, bool blocksPointer) {
  layout.fill = fill;
  layout.blocksPointer = blocksPointer;
  return layout;
}

UiLayout WithoutCaption(UiLayout layout) {
  layout.caption = false;
  return layout;
}

bool IsCanvas(const GameObject& object) {
  const std::string& name = object.name();
  constexpr std::string_view suffix = "Canvas";
  // The length is compared first, because subtracting the suffix's length from a shorter name
  // would wrap around.
  return name == "DuelHud" ||
         (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
}

std::string CaptionFor(std::string_view objectName) {
  std::string_view name = objectName;
  for (std::string_view suffix : {"Button", "Popup", "Object"}) {
    // At most one suffix is removed, and only when something remains: "FriendAddedPopup" loses
    // "Popup", but an object named just "Button" keeps its name.
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  std::string caption;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // A capital starts a word after a small letter or before one, which keeps runs of capitals
    // together: "VSScreen" becomes "VS Screen".
    const bool wordStart = i > 0 && std::isupper(c) &&
                           (std::islower(static_cast<unsigned char>(name[i - 1])) ||
                            (i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]))));
    // An underscore has already become a space, so "Kills_Row" gets one space and not two.
    if (wordStart && !caption.empty() && caption.back() != ' ') caption += ' ';
    caption += name[i] == '_' ? ' ' : name[i];
  }
  return caption;
}

int ApplyLayouts(engine::World& world) {
  const std::vector<UiLayout>& table = world.ActiveSceneIndex() == kGameSceneIndex ? GameLayouts() : MenuLayouts();
  // The world is made current before the walk, which adds components to its objects.
  engine::World::Scope scope(world);
  int added = 0;
  for (GameObject* root : ActiveRoots(world)) added += LayOutCanvases(*root, table);
  return added;
}

}  // namespace dustup::scenes
