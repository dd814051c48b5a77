#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

struct _TTF_Font;

namespace dustup::app::window {

// A line of text rendered into a texture.
struct TextTexture {
  GLuint id = 0;
  int width = 0, height = 0;
  std::uint64_t lastUsed = 0;
};

// Renders lines of text through SDL_ttf and keeps the textures while they are used: a
// label that stays the same is rendered once, one that changes every frame (a timer)
// leaves its old textures to be dropped.
class TextTextures {
 public:
  explicit TextTextures(std::filesystem::path fontFile) : font_file_(std::move(fontFile)) {}
  ~TextTextures();
  TextTextures(const TextTextures&) = delete;
  TextTextures& operator=(const TextTextures&) = delete;

  // The texture of `text` (display form, UTF-8) at a letter height in pixels; null when
  // the font cannot render it.
  const TextTexture* Get(const std::string& text, int pixelHeight);
  // Drops the textures not used in the last few frames.
  void EndFrame();

 private:
  _TTF_Font* Font(int pixelHeight);

  std::filesystem::path font_file_;
  std::map<int, _TTF_Font*> fonts_;
  std::map<std::pair<std::string, int>, TextTexture> textures_;
  std::uint64_t frame_ = 0;
};

}  // namespace dustup::app::window
