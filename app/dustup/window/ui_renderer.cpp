#include "app/dustup/window/ui_renderer.h"

#include <algorithm>
#include <sstream>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"
#include "platform/text/utf8.h"

namespace dustup::app::window {

namespace {

// The game's palette: weathered wood and leather, cream letters, brass for the borders.
const glm::vec4 kImageTint{0.8f, 0.74f, 0.62f, 0.9f};
const glm::vec4 kFieldFill{0.96f, 0.92f, 0.82f, 1.0f};
const glm::vec4 kFieldText{0.18f, 0.11f, 0.06f, 1.0f};
const glm::vec4 kCaption{1.0f, 0.96f, 0.86f, 1.0f};
const glm::vec4 kBorderLight{0.86f, 0.66f, 0.38f, 1.0f};
const glm::vec4 kBorderDark{0.2f, 0.11f, 0.05f, 1.0f};
const glm::vec4 kShadow{0.0f, 0.0f, 0.0f, 0.38f};
const glm::vec4 kDimmer{0.05f, 0.03f, 0.02f, 0.6f};
const glm::vec4 kSilver{0.82f, 0.84f, 0.86f, 1.0f};
const glm::vec4 kGold{0.96f, 0.74f, 0.18f, 1.0f};
const glm::vec4 kIron{0.3f, 0.28f, 0.26f, 1.0f};
const glm::vec4 kBigRed{0.72f, 0.16f, 0.08f, 1.0f};

// The corner is mapped as a point, while width and height take the scale alone, since a size has
// no position.
engine::Rect ToPixels(const engine::Rect& r, const engine::ScreenFit& fit) {
  const glm::vec2 corner = fit.ToPixels({r.x, r.y});
  return {corner.x, corner.y, r.width * fit.scale, r.height * fit.scale};
}

bool HasLabelBelow(engine::GameObject& object) {
  std::vector<engine::Text*> labels;
  object.GetComponentsInChildren<engine::Text>(labels);
  for (engine::Text* label : labels) {
    if (&label->gameObject() != &object && label->isActiveAndEnabled()) return true;
  }
  return false;
}

glm::vec4 Darker(const glm::vec4& c, float by) { return {c.r * by, c.g * by, c.b * by, c.a}; }

}  // namespace

std::vector<std::string> WrapLines(const std::string& text, std::size_t letters) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string current;
    for (std::string word; words >> word;) {
      if (!current.empty() && platform::DecodeUtf8(current + " " + word).size() > letters) {
        lines.push_back(current);
        current.clear();
      }
      current += (current.empty() ? "" : " ") + word;
    }
    lines.push_back(current);
  }
  return lines;
}

bool NeedsShaping(const std::string& text) {
  for (char32_t c : platform::DecodeUtf8(text)) {
    // The presentation forms lie from U+FB50 up, outside this range, so shaped text is not sent to
    // the shaper twice. One letter in the range is enough.
    if (c >= 0x0600 && c <= 0x06FF) return true;
  }
  return false;
}

bool ArabicShown(engine::World& world, std::optional<bool> before) {
  // The settings' title shows in the language the player chose last; while the settings
  // are closed (and their title out of reach) that choice stands.
  const engine::GameObject* arabic = world.Find("SettingsTitleArabic");
  if (arabic && arabic->activeSelf()) return true;
  const engine::GameObject* english = world.Find("SettingsTitleEnglish");
  if (english && english->activeSelf()) return false;
  return before.value_or(world.IsArabic());
}

void UiRenderer::DrawBox(const engine::Rect& pixels, const glm::vec4& color, float turn) {
  if (color.a <= 0.0f || pixels.width <= 0.0f || pixels.height <= 0.0f) return;
  const glm::vec2 centre{pixels.x + pixels.width * 0.5f, pixels.y + pixels.height * 0.5f};
  glm::mat4 model = glm::translate(glm::mat4(1.0f), {centre, 0.0f});
  model = glm::rotate(model, turn, {0.0f, 0.0f, 1.0f});
  model = glm::translate(model, {-pixels.width * 0.5f, -pixels.height * 0.5f, 0.0f});
  model = glm::scale(model, {pixels.width, pixels.height, 1.0f});
  meshes_.Draw(meshes_.quad(), projection_, model, color, GlMeshes::Mode::Flat);
}

// A disc: a fan of thin strips from its middle.
void UiRenderer::DrawDisc(const glm::vec2& centre, float radius, const glm::vec4& color) {
  constexpr int kStrips = 24;
  const float step = glm::pi<float>() / kStrips;
  const float thick = 2.0f * radius * std::tan(step * 0.5f) * 1.08f;
  for (int i = 0; i < kStrips; ++i) {
    // Each strip crosses the middle, so it covers two opposite sides.
    const float a = step * static_cast<float>(i);
    DrawBox({centre.x - radius, centre.y - thick * 0.5f, 2.0f * radius, thick}, color, a);
  }
}

// A board of the game: a shadow under it, a dark edge, a brass line inside the edge and,
// for what can be pressed, a lit top.
void UiRenderer::DrawPanel(const engine::Rect& r, const glm::vec4& fill, bool raised, float unit) {
  const float edge = std::max(1.0f, 4.0f * unit);
  const float drop = std::max(2.0f, 10.0f * unit);
  DrawBox({r.x + drop, r.y + drop, r.width, r.height}, kShadow * glm::vec4(1, 1, 1, fill.a));
  DrawBox(r, Darker(kBorderDark, 1.0f) * glm::vec4(1, 1, 1, fill.a));
  const engine::Rect inner{r.x + edge, r.y + edge, r.width - 2 * edge, r.height - 2 * edge};
  DrawBox(inner, kBorderLight * glm::vec4(1, 1, 1, fill.a));
  const engine::Rect face{inner.x + edge * 0.6f, inner.y + edge * 0.6f, inner.width - 1.2f * edge,
                          inner.height - 1.2f * edge};
  DrawBox(face, fill);
  if (raised) {
    DrawBox({face.x, face.y, face.width, face.height * 0.45f}, {1.0f, 0.9f, 0.7f, 0.12f * fill.a});
    DrawBox({face.x, face.y + face.height - edge, face.width, edge}, {0.0f, 0.0f, 0.0f, 0.25f * fill.a});
  }
}

void UiRenderer::DrawIcon(scenes::Icon icon, const engine::Rect& r) {
  const float size = std::min(r.width, r.height);
  const glm::vec2 c{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  switch (icon) {
    case scenes::Icon::Silver:
    case scenes::Icon::Gold: {
      const glm::vec4 metal = icon == scenes::Icon::Gold ? kGold : kSilver;
      DrawDisc(c, size * 0.42f, Darker(metal, 0.6f));
      DrawDisc(c, size * 0.34f, metal);
      DrawBox({c.x - size * 0.06f, c.y - size * 0.18f, size * 0.12f, size * 0.36f}, Darker(metal, 0.75f));
      break;
    }
    case scenes::Icon::Lock:
      DrawBox({c.x - size * 0.22f, c.y - size * 0.32f, size * 0.08f, size * 0.3f}, kIron);
      DrawBox({c.x + size * 0.14f, c.y - size * 0.32f, size * 0.08f, size * 0.3f}, kIron);
      DrawBox({c.x - size * 0.22f, c.y - size * 0.36f, size * 0.44f, size * 0.08f}, kIron);
      DrawBox({c.x - size * 0.32f, c.y - size * 0.04f, size * 0.64f, size * 0.4f}, kGold);
      DrawBox({c.x - size * 0.04f, c.y + size * 0.06f, size * 0.08f, size * 0.18f}, kBorderDark);
      break;
    case scenes::Icon::Back:
      DrawBox({c.x - size * 0.28f, c.y - size * 0.2f, size * 0.4f, size * 0.1f}, kCaption, glm::radians(-40.0f));
      DrawBox({c.x - size * 0.28f, c.y + size * 0.1f, size * 0.4f, size * 0.1f}, kCaption, glm::radians(40.0f));
      DrawBox({c.x - size * 0.3f, c.y - size * 0.05f, size * 0.6f, size * 0.1f}, kCaption);
      break;
    case scenes::Icon::Close:
      DrawBox({c.x - size * 0.32f, c.y - size * 0.05f, size * 0.64f, size * 0.1f}, kCaption, glm::radians(45.0f));
      DrawBox({c.x - size * 0.32f, c.y - size * 0.05f, size * 0.64f, size * 0.1f}, kCaption, glm::radians(-45.0f));
      break;
    case scenes::Icon::None: break;
  }
}

// The wheel: a wedge of silver or gold for each slice, where the slice now is as the
// wheel turns, its prize along the middle of the wedge, a rim and a hub.
void UiRenderer::DrawWheel(engine::World& world, const engine::GameObject& wheel, const engine::Rect& r) {
  const float radius = std::min(r.width, r.height) * 0.5f;
  const glm::vec2 c{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  DrawDisc(c + glm::vec2(radius * 0.04f), radius * 1.05f, kShadow);
  DrawDisc(c, radius * 1.06f, kBorderDark);
  DrawDisc(c, radius * 1.02f, kBorderLight);
  const engine::Vector3 middle = wheel.transform().Position();
  std::vector<engine::Transform*> slices = wheel.transform().Children();
  const float arc = slices.empty() ? 0.0f : glm::two_pi<float>() / static_cast<float>(slices.size());
  constexpr int kStrips = 10;
  int index = 0;
  for (engine::Transform* slice : slices) {
    const engine::Vector3 d = slice->Position() - middle;
    // The scene's y points up, the window's down.
    const float angle = -std::atan2(d.y, d.x);
    const glm::vec4 metal = index % 2 == 1 ? kGold : kSilver;
    const glm::vec4 shade = index % 2 == 1 ? Darker(kGold, 0.85f) : Darker(kSilver, 0.85f);
    for (int k = 0; k < kStrips; ++k) {
      const float a = angle - arc * 0.5f + arc * (static_cast<float>(k) + 0.5f) / kStrips;
      const glm::vec2 dir{std::cos(a), std::sin(a)};
      const float thick = 2.0f * radius * std::tan(arc / kStrips * 0.5f) * 1.15f;
      const glm::vec2 mid = c + dir * radius * 0.5f;
      DrawBox({mid.x - radius * 0.5f, mid.y - thick * 0.5f, radius, thick}, k < kStrips / 2 ? metal : shade, a);
    }
    ++index;
  }
  for (engine::Transform* slice : slices) {
    const engine::Vector3 d = slice->Position() - middle;
    const float angle = -std::atan2(d.y, d.x);
    const glm::vec2 at = c + glm::vec2(std::cos(angle), std::sin(angle)) * radius * 0.64f;
    if (auto* prize = slice->gameObject().GetComponentInChildren<engine::Text>(); prize && !prize->text.empty()) {
      const engine::Rect box{at.x - radius * 0.26f, at.y - radius * 0.11f, radius * 0.52f, radius * 0.22f};
      DrawText(prize->gameObject(), NeedsShaping(prize->text) ? world.Shape(prize->text) : prize->text, box,
               radius * 0.16f, kFieldText);
    }
  }
  DrawDisc(c, radius * 0.16f, kBorderDark);
  DrawDisc(c, radius * 0.11f, kBorderLight);
}

// The arrow over the wheel's top, pointing down at the slice that wins.
void UiRenderer::DrawWheelArrow(const engine::Rect& r) {
  const float side = std::min(r.width, r.height) * 0.62f;
  const glm::vec2 c{r.x + r.width * 0.5f, r.y + r.height * 0.45f};
  DrawBox({c.x - side * 0.5f + 3.0f, c.y - side * 0.5f + 3.0f, side, side}, kShadow, glm::radians(45.0f));
  DrawBox({c.x - side * 0.5f, c.y - side * 0.5f, side, side}, kBigRed, glm::radians(45.0f));
  DrawBox({c.x - side * 0.5f, c.y - side * 1.1f, side, side * 0.7f}, kBigRed);
}

void UiRenderer::DrawText(const engine::GameObject& object, const std::string& text, const engine::Rect& pixels,
                          float pixelHeight, const glm::vec4& color, bool alignStart, bool caption) {
  if (pixels.width <= 0.0f || pixelHeight <= 0.0f || text.empty()) return;
  // An average letter is about half as wide as it is high.
  const auto letters = static_cast<std::size_t>(std::max(4.0f, pixels.width / (pixelHeight * 0.5f)));
  std::vector<std::string> lines = WrapLines(text, letters);
  // Wrapped lines that no longer fit the box's height share it at a smaller size.
  if (lines.size() > 1 && pixelHeight * static_cast<float>(lines.size()) > pixels.height) {
    const float smaller = std::max(pixels.height / static_cast<float>(lines.size()), pixelHeight * 0.5f);
    lines = WrapLines(text, static_cast<std::size_t>(std::max(4.0f, pixels.width / (smaller * 0.5f))));
  }
  if (lines.empty()) return;
  // Lines share the box; a line too wide for it shrinks to fit.
  const float lineHeight = std::min(pixelHeight, pixels.height / static_cast<float>(lines.size()));
  const int height = std::max(6, static_cast<int>(lineHeight + 0.5f));
  float y = pixels.y + (pixels.height - lineHeight * static_cast<float>(lines.size())) * 0.5f;
  const bool rightToLeft = arabic_ && alignStart;
  for (const std::string& line : lines) {
    const TextTexture* texture = text_.Get(line, height);
    if (texture && texture->width > 0) {
      float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
      const float shrink = std::min({1.0f, (pixels.width - 8.0f) / w, pixels.height / h});
      w *= std::max(shrink, 0.05f);
      h *= std::max(shrink, 0.05f);
      float x = pixels.x + (pixels.width - w) * 0.5f;
      if (alignStart) x = rightToLeft ? pixels.x + pixels.width - w - 12.0f : pixels.x + 12.0f;
      x = std::max(x, pixels.x);
      const float top = std::max(y + (lineHeight - h) * 0.5f, pixels.y);
      glBindTexture(GL_TEXTURE_2D, texture->id);
      glm::mat4 model = glm::translate(glm::mat4(1.0f), {x, top, 0.0f});
      model = glm::scale(model, {w, h, 1.0f});
      meshes_.Draw(meshes_.quad(), projection_, model, color, GlMeshes::Mode::Textured);
      labels_.push_back({object.name(), line, {x, top, w, h}, pixels, caption});
    }
    y += lineHeight;
  }
}

void UiRenderer::DrawObject(engine::World& world, const ShownObject& shown, const engine::ScreenFit& fit,
                            const engine::GameObject* focused, bool caretOn) {
  engine::RectTransform& layout = *shown.layout;
  engine::GameObject& object = layout.gameObject();
  const engine::Rect pixels = ToPixels(shown.rect, fit);
  const float letters = layout.textSize * fit.scale;
  const scenes::Caption* written = scenes::WrittenCaption(object.name());
  const bool button = object.GetComponent<engine::Button>() != nullptr;
  auto shaped = [&world](const std::string& text) { return NeedsShaping(text) ? world.Shape(text) : text; };
  switch (scenes::WidgetOf(object.name())) {
    case scenes::Widget::Wheel: return DrawWheel(world, object, pixels);
    case scenes::Widget::WheelArrow: return DrawWheelArrow(pixels);
    case scenes::Widget::None: break;
  }
  if (auto* image = object.GetComponent<engine::Image>(); image && image->isActiveAndEnabled()) {
    if (written && written->icon != scenes::Icon::None && !button) return DrawIcon(written->icon, pixels);
    const glm::vec4 base = layout.fill.a > 0.0f ? layout.fill : kImageTint;
    engine::Rect filled = pixels;
    filled.width *= std::clamp(image->fillAmount, 0.0f, 1.0f);
    DrawBox(filled, base * image->color);
  } else if (auto* field = object.GetComponent<engine::InputField>()) {
    DrawPanel(pixels, layout.fill.a > 0.0f ? layout.fill : kFieldFill, false, fit.scale);
    const bool empty = field->text.empty() && &object != focused;
    std::string shown_text = field->text;
    if (empty && written) shown_text = std::string(arabic_ ? written->arabic : written->english);
    if (&object == focused && caretOn) shown_text += "|";
    DrawText(object, shaped(shown_text), pixels, letters, empty ? kFieldText * 0.6f : kFieldText, true, empty);
    return;
  } else if (button || (layout.fill.a > 0.0f && shown.modal)) {
    DrawPanel(pixels, layout.fill.a > 0.0f ? layout.fill : glm::vec4{0.62f, 0.32f, 0.14f, 1.0f}, button, fit.scale);
  } else {
    DrawBox(pixels, layout.fill);
  }
  if (auto* label = object.GetComponent<engine::Text>(); label && label->isActiveAndEnabled()) {
    // A figure reads with what it counts: its sign or a word before it.
    engine::Rect room = pixels;
    if (written && written->icon != scenes::Icon::None) {
      const float side = std::min(pixels.height, pixels.width * 0.3f);
      DrawIcon(written->icon, {pixels.x, pixels.y + (pixels.height - side) * 0.5f, side, side});
      room.x += side;
      room.width -= side;
    } else if (written && !written->english.empty()) {
      engine::Rect word = pixels;
      word.width = pixels.width * 0.45f;
      room.x += word.width;
      room.width -= word.width;
      DrawText(object, shaped(std::string(arabic_ ? written->arabic : written->english)), word, letters * 0.8f,
               kCaption * glm::vec4(0.85f, 0.8f, 0.7f, 1.0f), false, true);
    }
    DrawText(object, shaped(label->text), room, letters, label->color);
    return;
  }
  if (!layout.caption) return;
  if (HasLabelBelow(object)) {
    // A switch: its name on the left, its state's own label on the right.
    if (button && written && !written->english.empty()) {
      engine::Rect left = pixels;
      left.width *= 0.6f;
      DrawText(object, shaped(std::string(arabic_ ? written->arabic : written->english)), left, letters, kCaption,
               false, true);
    } else if (!button && shown.modal) {
      const std::string title = written ? std::string(arabic_ ? written->arabic : written->english) : layout.captionText;
      engine::Rect strip = pixels;
      strip.height = std::min(pixels.height, 110.0f * fit.scale);
      DrawText(object, shaped(title), strip, 60.0f * fit.scale, kCaption, false, true);
    }
    return;
  }
  std::string caption = written ? std::string(arabic_ ? written->arabic : written->english) : layout.captionText;
  engine::Rect room = pixels;
  if (written && written->icon != scenes::Icon::None) {
    const float side = std::min(pixels.height * 0.8f, pixels.width * 0.4f);
    engine::Rect sign{pixels.x + pixels.height * 0.1f, pixels.y + (pixels.height - side) * 0.5f, side, side};
    if (caption.empty()) sign = {pixels.x + (pixels.width - side) * 0.5f, sign.y, side, side};
    DrawIcon(written->icon, sign);
    room.x += side + pixels.height * 0.1f;
    room.width -= side + pixels.height * 0.1f;
  }
  if (caption.empty()) return;
  // A board's title runs along its top, clear of what lies on it.
  const bool board = !button && object.transform().ChildCount() > 0;
  if (board) {
    // A screen over the whole menu keeps its title under the balances.
    if (shown.rect.y <= 0.5f && shown.rect.height >= engine::kReferenceHeight - 0.5f) room.y += 130.0f * fit.scale;
    room.height = std::min(pixels.height, (shown.modal ? 110.0f : 100.0f) * fit.scale);
    room.x += 20.0f * fit.scale;
    room.width -= 40.0f * fit.scale;
  }
  DrawText(object, shaped(caption), room, board && shown.modal ? 60.0f * fit.scale : letters, kCaption, false, true);
}

void UiRenderer::Draw(engine::World& world, const ScreenState& screen, const engine::ScreenFit& fit,
                      const glm::vec2& windowPixels, const engine::GameObject* focused, bool caretOn) {
  labels_.clear();
  arabic_ = ArabicShown(world, chosen_);
  chosen_ = arabic_;
  projection_ = glm::ortho(0.0f, windowPixels.x, windowPixels.y, 0.0f, -1.0f, 1.0f);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  const std::vector<ShownObject>& objects = screen.Objects();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (i == screen.DimmedBelow()) DrawBox({0.0f, 0.0f, windowPixels.x, windowPixels.y}, kDimmer);
    DrawObject(world, objects[i], fit, focused, caretOn);
  }
}

}  // namespace dustup::app::window
