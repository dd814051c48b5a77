#include "app/dustup/duel_command.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/dustup/command_line.h"
#include "app/dustup/data_folder.h"
#include "app/dustup/online_duel.h"
#include "app/dustup/title_settings.h"
#include "backend/device_identity.h"
#include "bot/vs_computer_duel.h"

namespace dustup::app {

namespace {

using Mode = MatchMakingManager::MatchMode;

// The seed and the skill inside `vsAi` serve both duels; PlayOnline copies them over.
struct DuelChoices {
  bot::VsComputerOptions vsAi;
  bool vsAiGiven = false;
  bool verbose = false;
  bool quiet = false;
};

// The options that only the online duel reads, and those only the computer duel reads.
const std::vector<std::string> kOnlineOnly{"--one-bot",     "--server",      "--db",       "--device",  "--data",
                                           "--search-after", "--max-seconds", "--custom-room", "--challenge"};
const std::vector<std::string> kVsAiOnly{"--mode", "--arabic", "--realtime"};
// The phone of an online duel on a server; the embedded duel names its own two phones.
const std::vector<std::string> kServerOnly{"--device", "--data", "--search-after"};

// The count is of uses on the command line, so a default never triggers a refusal. CLI11 throws
// for a name it does not know, so each listed name must be registered on `duel`.
void RefuseOutside(const CLI::App& duel, const std::vector<std::string>& names, const std::string& where) {
  for (const std::string& name : names) {
    if (duel.count(name) > 0) throw CLI::ValidationError(name + " only works with " + where);
  }
}

// --quiet excludes --verbose at the parse, so at most one of the two is set here.
bot::Telling TellingOf(const DuelChoices& c) {
  if (c.verbose) return bot::Telling::Verbose;
  if (c.quiet) return bot::Telling::Result;
  return bot::Telling::Transcript;
}

int PlayOnline(const DuelChoices& choices, const OnlineDuelCommand& online, std::ostream& out) {
  if (!online.options.device.empty()) {
    const std::string problem = device_identity::DeviceNameProblem(online.options.device);
    if (!problem.empty()) throw CLI::ValidationError("--device \"" + Printable(online.options.device) + "\": " + problem);
  }
  OnlineDuelOptions options = online.options;
  options.seed = choices.vsAi.seed;
  options.printLog = choices.verbose;
  options.quiet = choices.quiet;
  options.skill = choices.vsAi.skill;
  return RunOnlineDuel(options, out);
}

// Takes its own copy of the choices, since it fills in the title and the telling before the duel
// starts.
int PlayVsAi(DuelChoices choices, std::ostream& out) {
  std::string problem;
  choices.vsAi.title = ReadDefaultTitle(&problem);
  // An unreadable title is a failed run and not a usage error, so it is told on `out` and returned
  // as 1 instead of thrown as a ValidationError.
  if (!choices.vsAi.title) {
    out << problem << '\n';
    return 1;
  }
  choices.vsAi.telling = TellingOf(choices);
  // Success means the duel reached a decision, whoever won it; an undecided one gives 1.
  return bot::PlayVsComputer(choices.vsAi, out).decided ? 0 : 1;
}

void AddVsAiOptions(CLI::App& duel, DuelChoices& c) {
  duel.add_flag("--vs-ai", c.vsAiGiven, "A bot plays a whole duel against the computer opponent");
  // The older name of the same duel, kept so existing scripts still play it.
  duel.add_flag("--demo", c.vsAiGiven, "Same as --vs-ai");
  AddModeOption(duel, "--mode", c.vsAi.mode, "The match mode: its rounds, entry fee and prize");
  CheckSeed(*duel.add_option("--seed", c.vsAi.seed, "Seed of the duel: the same seed replays the same duel"));
  duel.add_flag("--arabic", c.vsAi.arabic, "The phone's language is Arabic: the duel's labels in Arabic");
  duel.add_flag("--realtime", c.vsAi.realtime,
                "Play at wall-clock speed instead of as fast as possible (the same duel for a seed)");
}

void AddSkillOptions(CLI::App& duel, bot::BotSkill& skill) {
  duel.add_option("--reaction", skill.reactionTime, "The bot's reaction time to what the screen shows, seconds")
      ->check(CLI::Range(0.0f, 10.0f))
      ->capture_default_str();
  duel.add_option("--aim-error", skill.aimErrorDegrees, "The bot's largest aiming error, degrees")
      ->check(CLI::Range(0.0f, 45.0f))
      ->capture_default_str();
  duel.add_option("--tap-rate", skill.tapRate,
                  "How often the bot taps the screen, taps per second at most; the gun fires twice a second at "
                  "most, so a faster tap fires nothing")
      ->check(CLI::Range(0.1f, 60.0f))
      ->capture_default_str();
}

}  // namespace

void AddDuelCommand(CLI::App& app, std::ostream& out) {
  // The callback holds shares of both option holders, because the parser writes to them and runs
  // the callback after this function has returned.
  auto choices = std::make_shared<DuelChoices>();
  CLI::App* duel = app.add_subcommand("duel", "Play a duel in a headless World: a bot against the computer, or online");
  AddVsAiOptions(*duel, *choices);
  CLI::Option* verbose = duel->add_flag("--verbose", choices->verbose, "Print the game's own log lines as well");
  duel->add_flag("--quiet", choices->quiet, "Print only the result")->excludes(verbose);
  AddSkillOptions(*duel, choices->vsAi.skill);
  std::shared_ptr<OnlineDuelCommand> online = AddOnlineDuelOptions(*duel);
  // Must follow every registration above, the online options included, since it reaches only the
  // options that exist by now.
  ShowDefaults(*duel);
  // What an empty value of the online duel's texts means.
  for (const auto& [name, meaning] : {std::pair<const char*, const char*>{"--server", "none: the relay in this process"},
                                      {"--db", "none: a store in memory"},
                                      {"--device", "none: a new one each run"}}) {
    // The lookup that does not throw gives null for an option that is not registered, which is
    // then skipped.
    if (CLI::Option* option = duel->get_option_no_throw(name)) option->default_str(meaning);
  }
  duel->footer(ExitCodeRule());
  duel->callback([duel, choices, online, &out] {
    // Both flags or neither is a usage error, so past these two tests exactly one duel is chosen.
    if (online->online && choices->vsAiGiven) throw CLI::ValidationError("say either --vs-ai or --online, not both");
    if (!online->online && !choices->vsAiGiven) {
      throw CLI::ValidationError("say --vs-ai (a bot against the computer opponent) or --online");
    }
    if (online->online) {
      RefuseOutside(*duel, kVsAiOnly, "--vs-ai (the online duel is a Newbie match in English)");
      // With --online but no --server, `duel --online --device x` is refused here; with a server,
      // the same --device goes on to the name check in PlayOnline.
      if (online->options.server.empty()) RefuseOutside(*duel, kServerOnly, "--online --server");
    } else {
      RefuseOutside(*duel, kOnlineOnly, "--online");
    }
    const int code = online->online ? PlayOnline(*choices, *online, out) : PlayVsAi(*choices, out);
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace dustup::app
