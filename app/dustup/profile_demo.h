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

// A new player's first session on one phone against the embedded backend and relay, told
// as a short transcript, one line for each screen: the consent panel; the login with the
// display name and the character answered by a bot; on a device that never finished it,
// the tutorial duel against the coach and the menu's tutorial; the lobby, the Newbie
// button's balance check (its search cancelled again), the custom rooms, the store; the
// showroom, where the bot buys and wears the cheapest new gun and hat it can pay for
// (changing gold for silver when it must); the Pro button's check with the gold spent;
// the friends and the leaderboard; a quick challenge whose search finds nobody, so the
// computer stands in for a duel of several rounds with the new totals; the missions'
// progress, a completed mission's gold collected, the wheel spun up to its limit; the
// settings and the language switch; and the player's profile as the backend then holds
// it. The same device name continues the same account on a later run, without the
// consent and the tutorial. 0 when the duel was played and the profile read.
int RunProfileDemo(const ProfileDemoOptions& options, std::ostream& out);

// Registers the `demo` subcommand, writing its account to `out`.
void AddProfileDemoCommand(CLI::App& app, std::ostream& out);

}  // namespace dustup::app
