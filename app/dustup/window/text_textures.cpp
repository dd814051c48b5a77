/*
 * Keeps rendered strings as OpenGL textures, keyed by text and pixel height, so that a string is
 * drawn by SDL_ttf only when it is not cached. Get finds or makes a texture and stamps it with the
 * current frame; EndFrame advances that count and drops those long unused. A GL context must be
 * current for both and for the destructor.
 */
#include "app/dustup/window/text_textures.h"

#include <SDL.h>
#include <SDL_ttf.h>

namespace dustup::app::window {

namespace {

constexpr std::uint64_t kKeepFrames = 90;

}  // namespace

TextTextures::~TextTextures() {
  for (auto& [key, texture] : textures_) glDeleteTextures(1, &texture.id);
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
}

TTF_Font* TextTextures::Font(int pixelHeight) {
  auto it = fonts_.find(pixelHeight);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(font_file_.string().c_str(), pixelHeight);
  // A failed open is stored as null too, so it is not tried again for that height.
  fonts_[pixelHeight] = font;
  return font;
}

// The pointer leads into the cache and holds until EndFrame drops the entry. Null means there is
// nothing to draw or rendering failed.
const TextTexture* TextTextures::Get(const std::string& text, int pixelHeight) {
  if (text.empty() || pixelHeight <= 0) return nullptr;
  const auto key = std::make_pair(text, pixelHeight);
  if (auto it = textures_.find(key); it != textures_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  TTF_Font* font = Font(pixelHeight);
  if (!font) return nullptr;
  // White text with its shape in alpha can be tinted when drawn, so colour is no part of the key.
  SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!rendered) return nullptr;
  // Bytes in memory as red, green, blue, alpha, which is what the texture upload reads.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(rendered);
  if (!rgba) return nullptr;
  TextTexture texture;
  texture.width = rgba->w;
  texture.height = rgba->h;
  texture.lastUsed = frame_;
  glGenTextures(1, &texture.id);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  // Rows may be padded, and GL counts them in pixels: a pitch of 24 bytes is 6 pixels even if the
  // width is 5.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
  // This is state of the whole context and would skew later uploads.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // GL's default minifying filter needs mipmaps, which are not made here.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  SDL_FreeSurface(rgba);
  return &(textures_[key] = texture);
}

void TextTextures::EndFrame() {
  ++frame_;
  for (auto it = textures_.begin(); it != textures_.end();) {
    // A texture last used in frame 10 survives frame 100 and goes at 101.
    if (frame_ - it->second.lastUsed > kKeepFrames) {
      glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace dustup::app::window
