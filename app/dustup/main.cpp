#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "app/dustup/online_duel.h"
#include "app/dustup/profile_demo.h"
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

  bool online = false;
  dustup::app::OnlineDuelOptions onlineOptions;
  duel->add_flag("--online", online, "Bot phones play a random Newbie match through the relay");
  duel->add_flag("--one-bot", onlineOptions.oneBot, "With --online: one phone only, the computer stands in");
  duel->add_option("--server", onlineOptions.server, "With --online: HOST:PORT of a dustup-server");
  duel->add_option("--db", onlineOptions.database, "With --online: the backend store file");
  duel->add_option("--device", onlineOptions.device, "With --online --server: this phone's device id");
  duel->add_option("--search-after", onlineOptions.searchAfter,
                   "With --online --server: seconds in the lobby before searching")
      ->check(CLI::Range(0.0, 600.0));
  duel->add_option("--max-seconds", onlineOptions.maxSeconds, "With --online: give up after this long")
      ->check(CLI::Range(1.0f, 3600.0f));

  dustup::app::AddProfileDemoCommand(app);

  CLI11_PARSE(app, argc, argv);
  if (duel->parsed() && online) {
    onlineOptions.seed = options.seed;
    onlineOptions.printLog = options.printLog;
    onlineOptions.skill = options.skill;
    const auto results = dustup::app::PlayOnlineDuel(onlineOptions, std::cout);
    bool done = !results.empty();
    for (const auto& r : results) done = done && r.decided && r.backAtMenu;
    return done ? 0 : 1;
  }
  if (duel->parsed()) {
    if (!vsAi) {
      std::cerr << "dustup duel: say --vs-ai (a bot against the computer opponent) or --online\n";
      return 2;
    }
    const dustup::bot::VsComputerResult result = dustup::bot::PlayVsComputer(options, std::cout);
    return result.decided ? 0 : 1;
  }
  return 0;
}
