/*
 * Writes a Picture to disk as PNG or BMP and reads a BMP back into the same tightly packed RGBA
 * rows. SavePicture turns away empty sizes and picks the format; the PNG path builds the whole
 * file in memory from zlib-packed rows and checksummed chunks, while both BMP paths go through an
 * SDL surface. The functions share no state and report failure by false or an empty picture.
 */
#include "app/dustup/window/image_files.h"

#include <SDL.h>
#include <zlib.h>

#include <array>
#include <fstream>
#include <string>

namespace dustup::app::window {

namespace {

// Highest byte first, as PNG stores its integers: 1080 (0x438) goes out as 00 00 04 38.
void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length written first counts the data alone, so IEND, which has none, gets 0.
void Chunk(std::vector<std::uint8_t>& png, const char (&type)[5], const std::vector<std::uint8_t>& data) {
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  // Stops after four letters, leaving out the literal's terminating zero.
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  // The checksum covers type and data but not the length, which is why start is taken after the
  // length went in.
  const uLong crc = crc32(0L, png.data() + start, static_cast<uInt>(png.size() - start));
  PutBig32(png, static_cast<std::uint32_t>(crc));
}

bool SavePng(const Picture& picture, const std::filesystem::path& file) {
  // Each row starts with its filter type, none here; zlib does the compressing.
  const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
  std::vector<std::uint8_t> raw;
  // One filter byte a row: a 2 x 3 picture takes (8 + 1) * 3 = 27 bytes.
  raw.reserve((row + 1) * static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    const auto* begin = picture.rgba.data() + static_cast<std::size_t>(y) * row;
    raw.insert(raw.end(), begin, begin + row);
  }
  // The bound is the worst case, so the buffer cannot be too small; compress2 then overwrites
  // packedSize with the real length.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
  packed.resize(packedSize);
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBig32(header, static_cast<std::uint32_t>(picture.width));
  PutBig32(header, static_cast<std::uint32_t>(picture.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

bool SaveBmp(const Picture& picture, const std::filesystem::path& file) {
  // The surface borrows this memory instead of copying it and wants it writable, so the copy must
  // live until the surface is freed.
  std::vector<std::uint8_t> pixels = picture.rgba;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), picture.width, picture.height, 32,
                                                            picture.width * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!surface) return false;
  const bool saved = SDL_SaveBMP(surface, file.string().c_str()) == 0;
  SDL_FreeSurface(surface);
  return saved;
}

}  // namespace

bool SavePicture(const Picture& picture, const std::filesystem::path& file) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  return file.extension() == ".png" ? SavePng(picture, file) : SaveBmp(picture, file);
}

Picture LoadBmp(const std::filesystem::path& file) {
  Picture picture;
  SDL_Surface* loaded = SDL_LoadBMP(file.string().c_str());
  if (!loaded) return picture;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return picture;
  picture.width = rgba->w;
  picture.height = rgba->h;
  picture.rgba.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  const auto* bytes = static_cast<const std::uint8_t*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y) {
    // Copied row by row because SDL may pad a row, making pitch larger than width * 4.
    std::copy(bytes + y * rgba->pitch, bytes + y * rgba->pitch + rgba->w * 4,
              picture.rgba.begin() + static_cast<std::ptrdiff_t>(y) * rgba->w * 4);
  }
  SDL_FreeSurface(rgba);
  return picture;
}

}  // namespace dustup::app::window
