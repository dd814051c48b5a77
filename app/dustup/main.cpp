#include <CLI/CLI.hpp>

#include <iostream>
#include <map>
#include <memory>

#include "duel_demo.h"

int main(int argc, char** argv) {
  CLI::App app{"Dustup: a quickdraw duel game"};
  app.require_subcommand(1);

  dustup::app::DuelDemoOptions demo;
  CLI::App* duel = app.add_subcommand("duel", "Play a duel in a headless World");
  bool runDemo = false;
  duel->add_flag("--demo", runDemo, "The referee's part of a duel against the computer, driven to its end");
  const std::map<std::string, dustup::MatchMakingManager::MatchMode> modes{
      {"Rockey", dustup::MatchMakingManager::MatchMode::Rockey},
      {"Pro", dustup::MatchMakingManager::MatchMode::Pro},
      {"Newbie", dustup::MatchMakingManager::MatchMode::Newbie},
      {"CustomRoom", dustup::MatchMakingManager::MatchMode::CustomRoom},
      {"None", dustup::MatchMakingManager::MatchMode::None}};
  duel->add_option("--mode", demo.mode, "Match mode")->transform(CLI::CheckedTransformer(modes));
  duel->add_option("--seed", demo.seed, "Seed of the World's random generator");
  duel->add_flag("--arabic", demo.arabic, "Run with the system language set to Arabic");
  duel->add_flag("--lose", demo.localLoses, "Finish the match for the opponent instead");
  duel->add_flag("--realtime", demo.realtime, "Run at wall-clock speed instead of as fast as possible");

  CLI11_PARSE(app, argc, argv);
  if (duel->parsed()) {
    if (!runDemo) {
      std::cerr << "dustup duel: say --demo (the full duel comes in a later version)\n";
      return 2;
    }
    return dustup::app::RunDuelDemo(demo, std::cout);
  }
  return 0;
}
