#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace CLI {
class Option;
}

namespace dustup::app {

// The device a player who names none plays on: one, so that runs without --device go on
// with the same account instead of leaving a new phone behind each time.
inline constexpr const char* kDefaultDeviceName = "player";

// Where the phones and the embedded backend keep their data when --data is not given:
// $XDG_DATA_HOME/dustup, or ~/.local/share/dustup. None when neither variable gives an
// absolute folder (never a folder relative to wherever the command was started).
std::optional<std::filesystem::path> DefaultDataFolder();

// The default as the help states it.
std::string DefaultDataFolderText();

// The phones' folders inside a data folder.
std::filesystem::path DevicesFolder(const std::filesystem::path& data);

// Refuses a --device value that is not a device name, a --data value that is empty or
// names something other than a folder, and a --content folder that does not exist.
void CheckDeviceName(CLI::Option& option);
void CheckDataFolder(CLI::Option& option);
void CheckContentFolder(CLI::Option& option);

}  // namespace dustup::app
