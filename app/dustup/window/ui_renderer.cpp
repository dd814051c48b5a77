/*
 * Paints the visible UI of a World as flat and textured quads in window pixels. Draw clears the
 * label list, sets the projection and the GL state, then hands each layout to DrawObject in the
 * order VisibleLayouts gives, so later ones land on top. DrawObject paints a background first and
 * text over it, choosing between the object's own text and a caption. DrawText wraps, shrinks and
 * places the lines, and adds each one it draws to labels_. DrawBox and DrawText both read
 * projection_, so they rely on Draw having set it for this window size.
 */
#include "app/dustup/window/ui_renderer.h"

#include <algorithm>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/animator.h"
#include "platform/engine/ui.h"
#include "platform/text/utf8.h"
#include "scenes/ui_layout.h"

namespace dustup::app::window {

namespace {

const glm::vec4 kImageTint{0.8f, 0.74f, 0.62f, 0.9f};
const glm::vec4 kFieldFill{0.95f, 0.92f, 0.85f, 1.0f};
const glm::vec4 kFieldText{0.12f, 0.09f, 0.07f, 1.0f};
const glm::vec4 kCaption{1.0f, 0.97f, 0.9f, 1.0f};

// The corner is mapped as a point, while width and height take the scale alone, since a size has
// no position.
engine::Rect ToPixels(const engine::Rect& r, const engine::ScreenFit& fit) {
  const glm::vec2 corner = fit.ToPixels({r.x, r.y});
  return {corner.x, corner.y, r.width * fit.scale, r.height * fit.scale};
}

// DrawObject asks this for buttons: one that brings its own Text must not get a caption drawn over
// it.
bool HasLabelBelow(engine::GameObject& object) {
  return object.GetComponentInChildren<engine::Text>() != nullptr;
}

// The text's own lines, and long ones broken between words so that each fits about
// `letters` letters: a news body should wrap, not shrink to nothing.
std::vector<std::string> Lines(const std::string& text, std::size_t letters) {
  // Empty text gives no lines at all, but an empty line inside the text gives an empty entry and
  // so keeps its gap. Runs of blanks between words become one space.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string current;
    for (std::string word; words >> word;) {
      // Length is counted in decoded characters, not bytes, so accented or Arabic text is not
      // broken early. With a limit of 5, "aa bb cc" gives "aa bb" and "cc". A single word over the
      // limit stays whole on its line, and DrawText shrinks it to the box.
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

}  // namespace

bool RolledOut(const engine::GameObject& object) {
  // The walk goes on to the root even past an animator that is showing, because a panel stays
  // hidden while any ancestor is rolled out. An animator that was never triggered says nothing and
  // is skipped.
  for (const engine::Transform* t = &object.transform(); t; t = t->Parent()) {
    const auto* animator = t->gameObject().GetComponent<engine::Animator>();
    if (!animator || animator->TriggerHistory().empty()) continue;
    const std::string& last = animator->TriggerHistory().back();
    if (last == "Hide" || last == "RollOut") return true;
  }
  return false;
}

bool NeedsShaping(const std::string& text) {
  for (char32_t c : platform::DecodeUtf8(text)) {
    // The presentation forms lie from U+FB50 up, outside this range, so shaped text is not sent to
    // the shaper twice. One letter in the range is enough.
    if (c >= 0x0600 && c <= 0x06FF) return true;
  }
  return false;
}

void UiRenderer::DrawBox(const engine::Rect& pixels, const glm::vec4& color) {
  if (color.a <= 0.0f || pixels.width <= 0.0f || pixels.height <= 0.0f) return;
  // glm multiplies on the right, so the scale acts on the quad first and the translation after it;
  // the other order would scale the position too.
  glm::mat4 model = glm::translate(glm::mat4(1.0f), {pixels.x, pixels.y, 0.0f});
  model = glm::scale(model, {pixels.width, pixels.height, 1.0f});
  meshes_.Draw(meshes_.quad(), projection_, model, color, GlMeshes::Mode::Flat);
}

void UiRenderer::DrawText(const engine::GameObject& object, const std::string& text, const engine::Rect& pixels,
                          float pixelHeight, const glm::vec4& color, bool alignLeft) {
  if (pixels.width <= 0.0f || pixelHeight <= 0.0f) return;
  // An average letter is about half as wide as it is high.
  const auto letters = static_cast<std::size_t>(std::max(8.0f, pixels.width / (pixelHeight * 0.5f)));
  std::vector<std::string> lines = Lines(text, letters);
  // Wrapped lines that no longer fit the box's height share it at a smaller size.
  if (lines.size() > 1 && pixelHeight * static_cast<float>(lines.size()) > pixels.height) {
    // The smaller size makes room for more letters per line, so the text is wrapped again. A box
    // 400 by 100 with 40 pixel letters takes 20 letters a line; four lines need 160, so the size
    // drops to 25 and a line takes 32 letters. Half the wanted size is the floor for this step.
    const float smaller = std::max(pixels.height / static_cast<float>(lines.size()), pixelHeight * 0.5f);
    lines = Lines(text, static_cast<std::size_t>(std::max(8.0f, pixels.width / (smaller * 0.5f))));
  }
  if (lines.empty()) return;
  // Lines share the box; a line too wide for it shrinks to fit.
  const float lineHeight = std::min(pixelHeight, pixels.height / static_cast<float>(lines.size()));
  // Rounded to a whole pixel size for the texture, and at least 6. Lines still advance by
  // lineHeight, whatever size the texture has.
  const int height = std::max(6, static_cast<int>(lineHeight + 0.5f));
  // Centres the block of lines in the box: two lines of 40 in a height of 100 start 10 below the
  // top.
  float y = pixels.y + (pixels.height - lineHeight * static_cast<float>(lines.size())) * 0.5f;
  for (const std::string& line : lines) {
    const TextTexture* texture = text_.Get(line, height);
    if (texture && texture->width > 0) {
      float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
      // The same factor goes to width and height, which keeps the letters' proportions. The cap at
      // 1 means a short line is never stretched to fill the box.
      const float shrink = std::min(1.0f, pixels.width / w);
      w *= shrink;
      h *= shrink;
      const float x = alignLeft ? pixels.x + 12.0f : pixels.x + (pixels.width - w) * 0.5f;
      const float top = y + (lineHeight - h) * 0.5f;
      glBindTexture(GL_TEXTURE_2D, texture->id);
      glm::mat4 model = glm::translate(glm::mat4(1.0f), {x, top, 0.0f});
      model = glm::scale(model, {w, h, 1.0f});
      meshes_.Draw(meshes_.quad(), projection_, model, color, GlMeshes::Mode::Textured);
      // What is recorded is the wrapped and shaped line with its final rectangle, so a text of
      // three lines gives three entries under the same object name.
      labels_.push_back({object.name(), line, {x, top, w, h}});
    }
    // Advances even when the line gave no texture, so a blank line keeps its place.
    y += lineHeight;
  }
}

void UiRenderer::DrawObject(engine::World& world, engine::RectTransform& layout, const engine::ScreenFit& fit,
                            const engine::GameObject* focused, bool caretOn) {
  engine::GameObject& object = layout.gameObject();
  if (RolledOut(object)) return;
  const engine::Rect pixels = ToPixels(engine::ReferenceRect(object), fit);
  const float letters = layout.textSize * fit.scale;
  // A disabled image does not enter this branch; unless the object is also an input field, it is
  // painted with the plain layout fill like any panel.
  if (auto* image = object.GetComponent<engine::Image>(); image && image->isActiveAndEnabled()) {
    const glm::vec4 base = layout.fill.a > 0.0f ? layout.fill : kImageTint;
    engine::Rect filled = pixels;
    // Cuts the box from the right: 200 pixels at a fill of 0.25 leave 50. The clamp keeps a fill
    // outside 0 to 1 from drawing past the box or backwards.
    filled.width *= std::clamp(image->fillAmount, 0.0f, 1.0f);
    DrawBox(filled, base * image->color);
  } else if (auto* field = object.GetComponent<engine::InputField>()) {
    DrawBox(pixels, layout.fill.a > 0.0f ? layout.fill : kFieldFill);
    // An empty field shows its caption as a hint until it gets the focus; after that only what is
    // typed, and the caret, appear.
    std::string shown = field->text.empty() && &object != focused ? scenes::CaptionFor(object.name()) : field->text;
    if (&object == focused && caretOn) shown += "|";
    // The factor scales alpha as well as the colour, so the hint is drawn partly see-through.
    const glm::vec4 ink = field->text.empty() && &object != focused ? kFieldText * 0.6f : kFieldText;
    DrawText(object, NeedsShaping(shown) ? world.Shape(shown) : shown, pixels, letters, ink, true);
  } else {
    DrawBox(pixels, layout.fill);
  }
  if (auto* label = object.GetComponent<engine::Text>(); label && label->isActiveAndEnabled()) {
    DrawText(object, NeedsShaping(label->text) ? world.Shape(label->text) : label->text, pixels, letters, label->color);
    return;
  }
  // Images and input fields get no caption here, even when the image is disabled.
  if (!layout.caption || object.GetComponent<engine::InputField>() || object.GetComponent<engine::Image>()) return;
  const std::string caption = layout.captionText.empty() ? scenes::CaptionFor(object.name()) : layout.captionText;
  const bool button = object.GetComponent<engine::Button>() != nullptr;
  const bool popup = object.name().find("Popup") != std::string::npos;
  // The order of the cases matters: a button with a label of its own can still get a title if its
  // name holds "Popup". Anything else gets a caption only when it is a leaf, as a caption on a
  // container would run across its children.
  if (button && !HasLabelBelow(object)) {
    DrawText(object, caption, pixels, letters, kCaption);
  } else if (popup) {
    // A popup's name is its title, along its top.
    engine::Rect title = pixels;
    title.height = std::min(pixels.height, 110.0f * fit.scale);
    DrawText(object, caption, title, 60.0f * fit.scale, kCaption);
  } else if (!button && object.transform().ChildCount() == 0) {
    DrawText(object, caption, pixels, letters, kCaption);
  }
}

void UiRenderer::Draw(engine::World& world, const engine::ScreenFit& fit, const glm::vec2& windowPixels,
                      const engine::GameObject* focused, bool caretOn) {
  labels_.clear();
  // Top is 0 and bottom is the window height, so y grows downwards as in the layout rectangles.
  projection_ = glm::ortho(0.0f, windowPixels.x, windowPixels.y, 0.0f, -1.0f, 1.0f);
  // Without the depth test the draw order alone decides what covers what, and the 3D view cannot
  // hide the UI. Culling is off because the flipped y axis reverses the winding. These states are
  // left as set, so a 3D pass that follows must set its own.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // DrawText binds its textures without choosing a unit, so unit 0 has to be active before the
  // loop.
  glActiveTexture(GL_TEXTURE0);
  for (engine::RectTransform* layout : engine::VisibleLayouts(world)) DrawObject(world, *layout, fit, focused, caretOn);
}

}  // namespace dustup::app::window
