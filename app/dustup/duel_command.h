#pragma once

namespace CLI {
class App;
}

namespace dustup::app {

// Registers the `duel` subcommand: a bot against the computer, or bot phones online.
void AddDuelCommand(CLI::App& app);

}  // namespace dustup::app
