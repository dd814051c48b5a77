// The play command alone, as the game's executable runs it, for the window's checks.
#include <CLI/CLI.hpp>

#include "app/dustup/play_command.h"

int main(int argc, char** argv) {
  CLI::App app{"Dustup's window, for its checks"};
  app.require_subcommand(1);
  dustup::app::AddPlayCommand(app);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
