#include <CLI/CLI.hpp>

#include "app/dustup/duel_command.h"
#include "app/dustup/profile_demo.h"

int main(int argc, char** argv) {
  CLI::App app{"Dustup: a quickdraw duel game"};
  app.require_subcommand(1);
  dustup::app::AddDuelCommand(app);
  dustup::app::AddProfileDemoCommand(app);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
