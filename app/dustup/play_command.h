#pragma once

namespace CLI {
class App;
}

namespace dustup::app {

// Registers the `play` subcommand: the game in a desktop window.
void AddPlayCommand(CLI::App& app);

}  // namespace dustup::app
