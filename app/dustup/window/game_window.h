#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/dustup/window/image_files.h"
#include "app/dustup/window/play_session.h"
#include "app/dustup/window/ui_renderer.h"
#include "platform/engine/rect_transform.h"

struct SDL_Window;

namespace dustup::app::window {

class GlMeshes;
class SceneRenderer;
class TextTextures;

// The desktop window onto a phone: an SDL window with an OpenGL 3.3 core context, the
// phone's portrait screen fitted into it, the pointer and keys handed to the session.
class GameWindow {
 public:
  // Null, with the reason in `error`, when there is no display or no OpenGL 3.3.
  static std::unique_ptr<GameWindow> Open(const PlayOptions& options, std::string& error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Hands the window's events since the last call to the session; false once the player
  // has closed the window.
  bool PumpEvents(PlaySession& session);
  // Draws a frame; with `capture`, also keeps the picture of it.
  void Render(PlaySession& session, Picture* capture = nullptr);
  // The labels the last render drew, in window pixels.
  const std::vector<DrawnLabel>& Labels() const;
  engine::ScreenFit Fit() const;
  std::string Renderer() const;

 private:
  GameWindow() = default;
  Picture ReadBack() const;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<GlMeshes> meshes_;
  std::unique_ptr<TextTextures> text_;
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<UiRenderer> ui_;
  std::uint64_t frames_ = 0;
};

}  // namespace dustup::app::window
