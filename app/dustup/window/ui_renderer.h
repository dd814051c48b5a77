#pragma once

#include <string>
#include <vector>

#include "app/dustup/window/gl_meshes.h"
#include "app/dustup/window/text_textures.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/world.h"

namespace dustup::app::window {

// A line of text the last frame showed, and where, in window pixels.
struct DrawnLabel {
  std::string object;
  std::string text;
  engine::Rect pixels;
};

// Draws every laid-out UI object of a World over the 3D view: panels, images with their
// fill amounts, buttons with their captions, input fields with the text being typed,
// labels in their display form. Nothing here knows one screen from another.
class UiRenderer {
 public:
  UiRenderer(const GlMeshes& meshes, TextTextures& text) : meshes_(meshes), text_(text) {}

  // `focused` is the input field being typed into, if any, to show its caret.
  void Draw(engine::World& world, const engine::ScreenFit& fit, const glm::vec2& windowPixels,
            const engine::GameObject* focused, bool caretOn);

  const std::vector<DrawnLabel>& Labels() const { return labels_; }

 private:
  void DrawBox(const engine::Rect& pixels, const glm::vec4& color);
  void DrawText(const engine::GameObject& object, const std::string& text, const engine::Rect& pixels,
                float pixelHeight, const glm::vec4& color, bool alignLeft = false);
  void DrawObject(engine::World& world, engine::RectTransform& layout, const engine::ScreenFit& fit,
                  const engine::GameObject* focused, bool caretOn);

  const GlMeshes& meshes_;
  TextTextures& text_;
  glm::mat4 projection_{1.0f};
  std::vector<DrawnLabel> labels_;
};

// Whether an animated panel, or one it lies on, has been sent off the screen: its
// animator's last trigger rolled it out ("Hide", "RollOut") and none brought it back.
bool RolledOut(const engine::GameObject& object);

// Whether a label's text is still in logical order and needs the shaper: it holds
// Arabic letters in their base forms. Text the game has shaped already holds the
// presentation forms instead and is drawn as it stands.
bool NeedsShaping(const std::string& text);

}  // namespace dustup::app::window
