#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/dustup/data_folder.h"

namespace CLI {
class App;
}

namespace dustup::app {

struct ProfileDemoOptions {
  // The phone's name, a device name (letters, digits, '-', '_', '.'): the same name
  // continues the same account.
  std::string device = kDefaultDeviceName;
  // Where the phones and the embedded backend keep their data; none: $XDG_DATA_HOME/dustup.
  std::optional<std::filesystem::path> dataFolder;
  // The title's content for a backend store that has never been seeded.
  std::optional<std::filesystem::path> contentFolder;
  std::uint64_t seed = 1;
  bool printLog = false;
  float maxSeconds = 600.0f;  // game time after which a stuck run gives up
};

// One phone against the embedded backend: the login, the whole start-up chain with the
// display name and the character answered by a bot, a duel against the computer
// opponent played by the bot, and the player's profile as the backend then holds it.
// The same device name continues the same account on a later run. 0 when the duel was
// played and the profile could be read.
int RunProfileDemo(const ProfileDemoOptions& options, std::ostream& out);

// Registers the `demo` subcommand, writing its account to `out`.
void AddProfileDemoCommand(CLI::App& app, std::ostream& out);

}  // namespace dustup::app
