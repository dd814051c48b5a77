#include "app/dustup/duel_command.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>
#include <memory>

#include "app/dustup/online_duel.h"
#include "bot/vs_computer_duel.h"

namespace dustup::app {

void AddDuelCommand(CLI::App& app) {
  auto vsAiOptions = std::make_shared<bot::VsComputerOptions>();
  bot::VsComputerOptions& options = *vsAiOptions;
  CLI::App* duel = app.add_subcommand("duel", "Play a duel in a headless World");
  auto vsAi = std::make_shared<bool>(false);
  duel->add_flag("--vs-ai", *vsAi, "A bot plays a whole duel against the computer opponent");
  // The older name of the same duel, kept so existing scripts still play it.
  duel->add_flag("--demo", *vsAi, "Same as --vs-ai");
  const std::map<std::string, MatchMakingManager::MatchMode> modes{
      {"Rockey", MatchMakingManager::MatchMode::Rockey},
      {"Pro", MatchMakingManager::MatchMode::Pro},
      {"Newbie", MatchMakingManager::MatchMode::Newbie},
      {"CustomRoom", MatchMakingManager::MatchMode::CustomRoom},
      {"None", MatchMakingManager::MatchMode::None}};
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


  std::shared_ptr<OnlineDuelCommand> online = AddOnlineDuelOptions(*duel);
  duel->callback([vsAiOptions, vsAi, online] {
    int code = 0;
    if (online->online) {
      OnlineDuelOptions onlineOptions = online->options;
      onlineOptions.seed = vsAiOptions->seed;
      onlineOptions.printLog = vsAiOptions->printLog;
      onlineOptions.skill = vsAiOptions->skill;
      code = RunOnlineDuel(onlineOptions, std::cout);
    } else if (!*vsAi) {
      std::cerr << "dustup duel: say --vs-ai (a bot against the computer opponent) or --online\n";
      code = 2;
    } else {
      code = bot::PlayVsComputer(*vsAiOptions, std::cout).decided ? 0 : 1;
    }
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace dustup::app
