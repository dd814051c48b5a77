#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace dustup::app::window {

// The font the window draws with: one that has the Arabic letters' presentation forms
// as well as Latin ones. A path given by the player wins when the file is there.
std::optional<std::filesystem::path> FindFont(const std::optional<std::filesystem::path>& chosen,
                                              const std::vector<std::filesystem::path>& folders);

// The folders Debian installs fonts into, the player's own first.
std::vector<std::filesystem::path> DefaultFontFolders();

}  // namespace dustup::app::window
