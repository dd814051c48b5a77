#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace dustup::app::window {

// A picture of the window: rows from the top, four bytes (red, green, blue, alpha) a pixel.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// Writes a picture as PNG when the name ends in ".png", as BMP otherwise. False when the
// file cannot be written.
bool SavePicture(const Picture& picture, const std::filesystem::path& file);

// Reads a BMP the way SavePicture writes one; an empty picture when it cannot.
Picture LoadBmp(const std::filesystem::path& file);

}  // namespace dustup::app::window
