#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bot/online_phone.h"
#include "bot/room_duel_phone.h"

namespace CLI {
class App;
}

namespace dustup::app {

struct OnlineDuelOptions {
  std::uint64_t seed = 1;
  bool oneBot = false;       // one phone only: the matchmaking time-out brings the computer
  std::string server;        // HOST:PORT of a dustup-server; empty: embedded services
  std::string database;      // the embedded backend's store; empty: in memory. Not with a server
  // This phone's device name (server mode): its id is the one kept in the data folder's
  // devices/NAME, as for every command, so one name is one account. Empty: a new id each run.
  std::string device;
  std::optional<std::string> dataFolder;  // none: the default data folder
  std::string serverCa;      // a CA file: reach the server's backend over HTTPS, trusting it
  bool insecure = false;     // without serverCa, plain HTTP to a server off this machine is allowed
  std::uint16_t chatPort = 0;  // the server's public chat (UDP); 0: the port after the server's
  double searchAfter = 0.0;  // seconds in the lobby before the search (server mode)
  bool printLog = true;
  bool quiet = false;  // only each phone's result and what ended it, not the duel's telling
  bot::BotSkill skill;
  float maxSeconds = 180.0f;  // World seconds after which a phone that is not done gives up
  // A custom room or a friend challenge between the two phones instead of a random match.
  std::optional<bot::RoomFlow> roomFlow;
};

// Plays one online Newbie match: two bot phones in this process on the embedded backend
// and relay, or (with a server) this process's one phone against whoever searches on
// the same server. Returns each phone's result.
std::vector<bot::OnlinePhoneResult> PlayOnlineDuel(const OnlineDuelOptions& options, std::ostream& out);

// The same, as the command's exit code: 0 when every phone decided its match and came
// back to the menu.
int RunOnlineDuel(const OnlineDuelOptions& options, std::ostream& out);

// `--online` and its options on the duel subcommand; `online` says whether it was given.
struct OnlineDuelCommand {
  bool online = false;
  OnlineDuelOptions options;
};
std::shared_ptr<OnlineDuelCommand> AddOnlineDuelOptions(CLI::App& duel);

}  // namespace dustup::app
