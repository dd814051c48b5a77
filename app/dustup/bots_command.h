#pragma once

#include <ostream>

namespace CLI {
class App;
}

namespace dustup::app {

// Registers the `bots` subcommand: many bot phones play random matches against a
// dustup-server until a time bound, with progress while they play and a report at the
// end, written to `out`.
void AddBotsCommand(CLI::App& app, std::ostream& out);

}  // namespace dustup::app
