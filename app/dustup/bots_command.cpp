#include "app/dustup/bots_command.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "app/dustup/bot_fleet.h"
#include "app/dustup/command_line.h"

namespace dustup::app {

namespace {

using Mode = MatchMakingManager::MatchMode;

// The server stays as typed until the callback parses it, so that a bad one can be quoted back.
struct BotsChoices {
  BotFleetOptions fleet;
  std::string server;
};

void AddFleetOptions(CLI::App& bots, BotsChoices& c) {
  bots.add_option("--count", c.fleet.count, "How many bot phones play")
      ->check(CLI::Range(1, kMaxBots))
      ->capture_default_str();
  bots.add_option("--server", c.server, "HOST:PORT of a dustup-server (its backend and relay share the port)")
      ->required();
  bots.add_option("--seconds", c.fleet.seconds, "No phone starts a match after this many seconds")
      ->check(CLI::Range(1.0, 86400.0))
      ->capture_default_str();
  bots.add_option("--grace", c.fleet.graceSeconds,
                  "Seconds the matches still on at the bound have to finish; what is left is cut short")
      ->check(CLI::Range(0.0, 3600.0))
      ->capture_default_str();
  AddModeOption(bots, "--mode", c.fleet.mode, "The random match mode the phones search",
                {MatchMakingManager::MatchMode::Newbie, MatchMakingManager::MatchMode::Rockey,
                 MatchMakingManager::MatchMode::Pro});
  CheckSeed(*bots.add_option("--seed", c.fleet.seed,
                             "Seed of the run: the phones' device ids (bot-SEED-N) and their play; the same seed "
                             "logs the same players in again"));
}

void AddPacingOptions(CLI::App& bots, BotsChoices& c) {
  bots.add_option("--ramp", c.fleet.rampSeconds,
                  "Seconds over which the phones' first searches spread; default: a twentieth of a second per phone, "
                  "two at least")
      ->check(CLI::Range(0.0, 3600.0));
  bots.add_option("--threads", c.fleet.threads,
                  "Threads stepping the phones; default: one per 64 phones, no more than the machine's cores")
      ->check(CLI::Range(1, kMaxBotThreads));
  bots.add_option("--fps", c.fleet.framesPerSecond, "Frames per second of every phone")
      ->check(CLI::Range(5.0f, 60.0f))
      ->capture_default_str();
  bots.add_option("--net-wait-ms", c.fleet.netWaitMs,
                  "Milliseconds a phone's relay thread waits for traffic in one turn: longer wakes the machine "
                  "less, and a send may wait that long to leave")
      ->check(CLI::Range(1, 50))
      ->capture_default_str();
  bots.add_option("--progress", c.fleet.progressSeconds, "Seconds between two progress lines")
      ->check(CLI::Range(1.0, 3600.0))
      ->capture_default_str();
  bots.add_option("--relaunch-after", c.fleet.relaunchAfter,
                  "Matches after which a phone closes the game and opens it again, logging in anew; 0: never")
      ->check(CLI::Range(0, 100000))
      ->capture_default_str();
  bots.add_option("--server-ca", c.fleet.serverCa, "Reach the backend over HTTPS, trusting this CA file");
  bots.add_flag("--insecure", c.fleet.insecure, "Send the login to a server off this machine over plain HTTP, its tokens in clear");
  bots.add_flag("--verbose", c.fleet.verbose, "Print every phone's own log lines as well");
}

}  // namespace

void AddBotsCommand(CLI::App& app, std::ostream& out) {
  // Shared with the callback, because this function returns before anything is parsed.
  auto choices = std::make_shared<BotsChoices>();
  CLI::App* bots =
      app.add_subcommand("bots", "Many bot phones play random matches against a dustup-server: a load test");
  AddFleetOptions(*bots, *choices);
  AddPacingOptions(*bots, *choices);
  ShowDefaults(*bots);
  // ShowDefaults has just recorded the raw -1 and 0 for these two; the help shows these texts in
  // their place.
  bots->get_option("--ramp")->default_str("count / 20, 2 at least");
  bots->get_option("--threads")->default_str("count / 64, the cores at most");
  bots->footer(ExitCodeRule() + " For bots, 1 also means that a phone met an error or no match was played.");
  bots->callback([choices, &out] {
    std::optional<ServerAddress> address = ParseServerAddress(choices->server);
    if (!address) throw CLI::ValidationError("--server wants HOST:PORT, not \"" + Printable(choices->server) + "\"");
    const Mode mode = choices->fleet.mode;
    // AddModeOption accepts the word of every mode in its list, CustomRoom and None included, so
    // those two get past the parser and are refused here.
    if (mode != Mode::Newbie && mode != Mode::Rockey && mode != Mode::Pro) {
      throw CLI::ValidationError("--mode: the bots search random matches: newbie, rockey or pro");
    }
    BotFleetOptions fleet = choices->fleet;
    fleet.server = *address;
    const int code = RunBotFleet(fleet, out);
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace dustup::app
