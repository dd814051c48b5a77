#include "app/dustup/window/game_window.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "app/dustup/window/font_finder.h"
#include "app/dustup/window/gl_meshes.h"
#include "app/dustup/window/scene_renderer.h"
#include "app/dustup/window/text_textures.h"

namespace dustup::app::window {

namespace {

const glm::vec3 kLetterbox{0.08f, 0.06f, 0.05f};

// Return and the keypad's Enter give the same key code; a key outside the table gives nothing and
// is ignored by the callers.
std::optional<engine::KeyCode> KeyFor(SDL_Keycode key) {
  static const std::map<SDL_Keycode, engine::KeyCode> keys{
      {SDLK_ESCAPE, engine::KeyCode::Escape}, {SDLK_SPACE, engine::KeyCode::Space},
      {SDLK_RETURN, engine::KeyCode::Return}, {SDLK_KP_ENTER, engine::KeyCode::Return},
      {SDLK_BACKSPACE, engine::KeyCode::Backspace}, {SDLK_b, engine::KeyCode::B},
      {SDLK_d, engine::KeyCode::D}, {SDLK_f, engine::KeyCode::F}, {SDLK_r, engine::KeyCode::R},
      {SDLK_a, engine::KeyCode::A}, {SDLK_s, engine::KeyCode::S}, {SDLK_w, engine::KeyCode::W}};
  auto it = keys.find(key);
  if (it == keys.end()) return std::nullopt;
  return it->second;
}

glm::vec2 DrawableSize(SDL_Window* window) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

// Window coordinates of events are in screen points, which on a high-density screen
// are fewer than the drawable's pixels.
glm::vec2 EventToPixels(SDL_Window* window, int x, int y) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const glm::vec2 drawable = DrawableSize(window);
  // A window 400 points wide with an 800 pixel drawable has sx = 2, so x = 100 becomes 200. A zero
  // size falls back to 1 to avoid dividing by zero.
  const float sx = w > 0 ? drawable.x / static_cast<float>(w) : 1.0f;
  const float sy = h > 0 ? drawable.y / static_cast<float>(h) : 1.0f;
  return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

}  // namespace

std::unique_ptr<GameWindow> GameWindow::Open(const PlayOptions& options, std::string& error) {
  // The font is looked up before SDL starts, so this failure leaves nothing to shut down.
  const auto font = FindFont(options.font, DefaultFontFolders());
  if (!font) {
    error = options.font ? "the font " + options.font->string() + " is not there"
                         : "no font with Arabic letters found (install fonts-dejavu-core, or say --font FILE)";
    return nullptr;
  }
  // Without a display SDL may still find a console driver and wait there, showing nothing.
  const auto set = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
            "\"dustup duel --vs-ai\" plays without one";
    return nullptr;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return nullptr;
  }
  if (TTF_Init() != 0) {
    error = std::string("the font library did not start (") + TTF_GetError() + ")";
    return nullptr;
  }
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // From here on the destructor cleans up after an early return, which is why it has to cope with
  // a null window_ or context_. The constructor is private, so std::make_unique cannot be used.
  std::unique_ptr<GameWindow> window(new GameWindow());
  window->window_ = SDL_CreateWindow("Dustup", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                     options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window->window_) {
    error = std::string("the window cannot open (") + SDL_GetError() + ")";
    return nullptr;
  }
  window->context_ = SDL_GL_CreateContext(window->window_);
  if (!window->context_) {
    error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
    return nullptr;
  }
  // Paced by the game's clock; a vertical sync on top would halve a slow machine's rate.
  SDL_GL_SetSwapInterval(0);
  // The new context is already current, as building the meshes requires. They come first because
  // the scene and the interface are both built on them, and the interface on the text as well.
  window->meshes_ = std::make_unique<GlMeshes>();
  if (!window->meshes_->ok()) {
    error = window->meshes_->error();
    return nullptr;
  }
  window->text_ = std::make_unique<TextTextures>(*font);
  window->scene_ = std::make_unique<SceneRenderer>(*window->meshes_);
  window->ui_ = std::make_unique<UiRenderer>(*window->meshes_, *window->text_);
  return window;
}

// Whatever holds GL objects goes while the context still exists, and users go before what they
// use: the renderers, then text and meshes. The context, the window and the libraries follow.
GameWindow::~GameWindow() {
  ui_.reset();
  scene_.reset();
  text_.reset();
  meshes_.reset();
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  TTF_Quit();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

engine::ScreenFit GameWindow::Fit() const { return engine::ScreenFit::For(DrawableSize(window_)); }

std::string GameWindow::Renderer() const {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString returns null when it fails, and a std::string must not be built from null.
  return name ? name : "unknown";
}

bool GameWindow::PumpEvents(PlaySession& session) {
  InputBridge& input = session.input();
  // One fit serves all the events of this call.
  const engine::ScreenFit fit = Fit();
  auto at = [&](int x, int y) { return fit.ToReference(EventToPixels(window_, x, y)); };
  bool open = true;
  for (SDL_Event e; SDL_PollEvent(&e);) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_MOUSEMOTION: input.PointerMoved(at(e.motion.x, e.motion.y)); break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) input.PointerPressed(at(e.button.x, e.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) input.PointerReleased(at(e.button.x, e.button.y));
        break;
      case SDL_KEYDOWN:
        // A held key makes SDL send repeated key-down events; only the first is passed on, so the
        // session sees one press for each release.
        if (auto key = KeyFor(e.key.keysym.sym); key && e.key.repeat == 0) input.KeyPressed(*key);
        break;
      case SDL_KEYUP:
        if (auto key = KeyFor(e.key.keysym.sym)) input.KeyReleased(*key);
        break;
      case SDL_TEXTINPUT: input.TypeText(e.text.text); break;
      default: break;
    }
  }
  // The desktop's text input (and its on-screen keyboard, where there is one) is on while
  // a field is being edited.
  const bool typing = input.Focused() != nullptr;
  // Switched only when the state differs, so SDL is not told to start or stop text input on every
  // frame.
  if (typing != (SDL_IsTextInputActive() == SDL_TRUE)) typing ? SDL_StartTextInput() : SDL_StopTextInput();
  return open;
}

void GameWindow::Render(PlaySession& session, Picture* capture) {
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  const glm::vec2 size = DrawableSize(window_);
  const engine::ScreenFit fit = engine::ScreenFit::For(size);
  glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
  glDisable(GL_SCISSOR_TEST);
  glClearColor(kLetterbox.r, kLetterbox.g, kLetterbox.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The phone's screen: GL counts rows from the bottom.
  const auto x = static_cast<GLint>(fit.origin.x);
  const auto y = static_cast<GLint>(fit.origin.y);
  const auto w = static_cast<GLsizei>(engine::kReferenceWidth * fit.scale);
  const auto h = static_cast<GLsizei>(engine::kReferenceHeight * fit.scale);
  glViewport(x, y, w, h);
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  const glm::vec3 sky = SceneRenderer::SkyColor();
  glClearColor(sky.r, sky.g, sky.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  engine::World::Scope scope(session.world());
  scene_->Draw(session.world(), engine::kReferenceWidth / engine::kReferenceHeight);
  glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
  const bool caretOn = (frames_ / 30) % 2 == 0;
  ui_->Draw(session.world(), session.input().Screen(), fit, size, session.input().Focused(), caretOn);
  glDisable(GL_SCISSOR_TEST);
  text_->EndFrame();
  if (capture) *capture = ReadBack();
  SDL_GL_SwapWindow(window_);
  ++frames_;
}

Picture GameWindow::ReadBack() const {
  const glm::vec2 size = DrawableSize(window_);
  Picture picture;
  picture.width = static_cast<int>(size.x);
  picture.height = static_cast<int>(size.y);
  // Four bytes a pixel: a 720 by 1280 drawable needs 3,686,400 bytes.
  std::vector<std::uint8_t> flipped(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
  picture.rgba.resize(flipped.size());
  for (int r = 0; r < picture.height; ++r) {
    // glReadPixels delivers the bottom row first, while the picture starts at the top. With a
    // height of 4, row 0 is copied from row 3 and row 3 from row 0.
    std::copy_n(flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(picture.height - 1 - r) * row), row,
                picture.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(r) * row));
  }
  // Alpha is every fourth byte, starting at index 3. It is forced to opaque so that whatever
  // drawing left in the buffer's alpha does not make the picture see-through.
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
  return picture;
}

const std::vector<DrawnLabel>& GameWindow::Labels() const { return ui_->Labels(); }

}  // namespace dustup::app::window
