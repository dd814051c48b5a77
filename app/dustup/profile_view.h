#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/dustup/data_folder.h"

namespace CLI {
class App;
}

namespace dustup::app {

struct ProfileViewOptions {
  std::string device = kDefaultDeviceName;
  std::optional<std::filesystem::path> dataFolder;  // none: DefaultDataFolder()
};

// Prints the profile the embedded backend holds for the phone named `device`, as `demo`
// left it, without playing and without changing the profile: no account, device or store
// is made. The look is a login all the same, so the store records a session and the
// account's last login. 0 when it was printed, 1 when the phone or its account does not
// exist.
int RunProfileView(const ProfileViewOptions& options, std::ostream& out);

// Registers the `profile` subcommand, writing to `out`.
void AddProfileViewCommand(CLI::App& app, std::ostream& out);

}  // namespace dustup::app
