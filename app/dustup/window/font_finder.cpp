/*
 * Finds a font file by walking folder trees for a short list of known file names. A font the
 * caller chose bypasses that search: either it is there or the result is empty.
 */
#include "app/dustup/window/font_finder.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace dustup::app::window {

namespace fs = std::filesystem;

namespace {

// Best first. DejaVu Sans carries the Arabic presentation forms the shaper writes;
// the Noto faces cover Arabic in the families Debian splits them into.
constexpr std::array<std::string_view, 4> kPreferred{"DejaVuSans.ttf", "NotoSansArabic-Regular.ttf",
                                                     "NotoNaskhArabic-Regular.ttf", "FreeSans.ttf"};

std::optional<fs::path> Search(const fs::path& folder, std::string_view fileName) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  // The error_code forms make a filesystem error end this walk instead of throwing, and subfolders
  // without read permission are skipped.
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->path().filename() == fileName && it->is_regular_file(ec)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

std::vector<fs::path> DefaultFontFolders() {
  std::vector<fs::path> folders;
  if (const char* home = std::getenv("HOME"); home && *home) folders.push_back(fs::path(home) / ".local/share/fonts");
  folders.emplace_back("/usr/local/share/fonts");
  folders.emplace_back("/usr/share/fonts");
  return folders;
}

std::optional<fs::path> FindFont(const std::optional<fs::path>& chosen, const std::vector<fs::path>& folders) {
  std::error_code ec;
  if (chosen) {
    if (fs::is_regular_file(*chosen, ec)) return chosen;
    // No fallback to the search, so the caller can tell the player that the chosen file is
    // missing.
    return std::nullopt;
  }
  // Names are the outer loop, so DejaVuSans.ttf in the last folder beats FreeSans.ttf in the
  // first.
  for (std::string_view name : kPreferred) {
    for (const fs::path& folder : folders) {
      if (auto found = Search(folder, name)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace dustup::app::window
