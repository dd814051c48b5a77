#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace dustup::app {

struct ProfileDemoOptions {
  // The phone's name; none starts a fresh phone with a name of its own.
  std::optional<std::string> device;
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

// Registers the `demo` subcommand.
void AddProfileDemoCommand(CLI::App& app);

}  // namespace dustup::app
