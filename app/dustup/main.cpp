#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "bot/vs_computer_duel.h"

int main(int argc, char** argv) {
  CLI::App app{"Dustup: a quickdraw duel game"};
  app.require_subcommand(1);

  dustup::bot::VsComputerOptions options;
  CLI::App* duel = app.add_subcommand("duel", "Play a duel in a headless World");
  bool vsAi = false;
  duel->add_flag("--vs-ai", vsAi, "A bot plays a whole duel against the computer opponent");
  // The older name of the same duel, kept so existing scripts still play it.
  duel->add_flag("--demo", vsAi, "Same as --vs-ai");
  const std::map<std::string, dustup::MatchMakingManager::MatchMode> modes{
      {"Rockey", dustup::MatchMakingManager::MatchMode::Rockey},
      {"Pro", dustup::MatchMakingManager::MatchMode::Pro},
      {"Newbie", dustup::MatchMakingManager::MatchMode::Newbie},
      {"CustomRoom", dustup::MatchMakingManager::MatchMode::CustomRoom},
      {"None", dustup::MatchMakingManager::MatchMode::None}};
  duel->add_option("--mode", options.mode, "Match mode")->transform(CLI::CheckedTransformer(modes));
  duel->add_option("--seed", options.seed, "Seed of the duel: the same seed replays the same duel");
  duel->add_flag("--arabic", options.arabic, "Run with the system language set to Arabic");
  duel->add_flag("--realtime", options.realtime, "Run at wall-clock speed instead of as fast as possible");
  duel->add_flag("!--quiet", options.printLog, "Leave out the duel's log lines");
  duel->add_option("--reaction", options.skill.reactionTime, "The bot's reaction time, seconds")
      ->check(CLI::Range(0.0f, 10.0f));
  duel->add_option("--aim-error", options.skill.aimErrorDegrees, "The bot's largest aiming error, degrees")
      ->check(CLI::Range(0.0f, 45.0f));
  duel->add_option("--tap-rate", options.skill.tapRate, "The bot's taps per second at most")
      ->check(CLI::Range(0.1f, 60.0f));

  CLI11_PARSE(app, argc, argv);
  if (duel->parsed()) {
    if (!vsAi) {
      std::cerr << "dustup duel: say --vs-ai (a bot against the computer opponent)\n";
      return 2;
    }
    const dustup::bot::VsComputerResult result = dustup::bot::PlayVsComputer(options, std::cout);
    return result.decided ? 0 : 1;
  }
  return 0;
}
