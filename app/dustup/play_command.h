#pragma once

#include <ostream>

namespace CLI {
class App;
}

namespace dustup::app {

// Registers the `play` subcommand: the game in a desktop window, its account on `out`,
// what stops it on `err`.
void AddPlayCommand(CLI::App& app, std::ostream& out, std::ostream& err);

}  // namespace dustup::app
