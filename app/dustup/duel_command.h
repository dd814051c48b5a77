#pragma once

#include <ostream>

namespace CLI {
class App;
}

namespace dustup::app {

// Registers the `duel` subcommand: a bot against the computer, or bot phones online. Its
// account goes to `out`.
void AddDuelCommand(CLI::App& app, std::ostream& out);

}  // namespace dustup::app
