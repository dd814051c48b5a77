#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/dustup/window/gl_meshes.h"
#include "app/dustup/window/screen_state.h"
#include "app/dustup/window/text_textures.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/world.h"
#include "scenes/ui_layout.h"

namespace dustup::app::window {

// A line of text the last frame showed, and where, in window pixels: its letters, and the
// box of the object it was drawn for.
struct DrawnLabel {
  std::string object;
  std::string text;
  engine::Rect pixels;
  engine::Rect box;
  // Written for the object (a caption) rather than the game's own text.
  bool caption = false;
};

// Draws what the screen shows of a World over the 3D view, in the game's western look:
// panels with borders and shadows, buttons with their captions and signs, input fields
// with the text being typed, labels in their display form, a dimmer under a popup.
// Nothing here knows one screen from another.
class UiRenderer {
 public:
  UiRenderer(const GlMeshes& meshes, TextTextures& text) : meshes_(meshes), text_(text) {}

  // `focused` is the input field being typed into, if any, to show its caret.
  void Draw(engine::World& world, const ScreenState& screen, const engine::ScreenFit& fit,
            const glm::vec2& windowPixels, const engine::GameObject* focused, bool caretOn);

  const std::vector<DrawnLabel>& Labels() const { return labels_; }

 private:
  void DrawBox(const engine::Rect& pixels, const glm::vec4& color, float turn = 0.0f);
  void DrawDisc(const glm::vec2& centre, float radius, const glm::vec4& color);
  void DrawPanel(const engine::Rect& pixels, const glm::vec4& fill, bool raised, float unit);
  void DrawIcon(scenes::Icon icon, const engine::Rect& pixels);
  void DrawWheel(engine::World& world, const engine::GameObject& wheel, const engine::Rect& pixels);
  void DrawWheelArrow(const engine::Rect& pixels);
  void DrawText(const engine::GameObject& object, const std::string& text, const engine::Rect& pixels,
                float pixelHeight, const glm::vec4& color, bool alignStart = false, bool caption = false);
  void DrawObject(engine::World& world, const ShownObject& shown, const engine::ScreenFit& fit,
                  const engine::GameObject* focused, bool caretOn);

  const GlMeshes& meshes_;
  TextTextures& text_;
  glm::mat4 projection_{1.0f};
  std::vector<DrawnLabel> labels_;
  bool arabic_ = false;
  std::optional<bool> chosen_;  // the language of the last frame
};

// Whether the screens read in Arabic now: the one the settings' language button switched
// to last, else `before` (what the last frame read in), else the phone's language.
bool ArabicShown(engine::World& world, std::optional<bool> before = std::nullopt);

// Whether a label's text is still in logical order and needs the shaper: it holds
// Arabic letters in their base forms. Text the game has shaped already holds the
// presentation forms instead and is drawn as it stands.
bool NeedsShaping(const std::string& text);

// The lines a text is broken into to fit about `letters` letters a line.
std::vector<std::string> WrapLines(const std::string& text, std::size_t letters);

}  // namespace dustup::app::window
