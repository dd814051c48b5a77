#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "services/log/exit_codes.h"
#include "matchmaking/match_making_manager.h"

namespace CLI {
class App;
class Option;
}

namespace dustup::app {

// The whole command line of dustup: its subcommands registered on `app`, their accounts
// written to `out`, what stops a window to `err`.
void AddDustupCommands(CLI::App& app, std::ostream& out, std::ostream& err);

// Parses `args` (the program's name first) and runs the chosen subcommand. Help and the
// accounts go to `out`, usage errors to `err`; returns the exit code of the rule above.
int RunDustup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `--mode` as words, any case ("newbie", "PRO"), the default shown in the help; only the
// modes in `allowed` (every mode when empty).
void AddModeOption(CLI::App& command, const std::string& name, MatchMakingManager::MatchMode& mode,
                   const std::string& description, const std::vector<MatchMakingManager::MatchMode>& allowed = {});

// A seed is a whole number from 0 to 2^64 - 1: "-1" is refused rather than wrapped.
void CheckSeed(CLI::Option& option);

// Makes the help show the default of every option of `command` that has one.
void ShowDefaults(CLI::App& command);

// `text` with every byte outside printable ASCII as \xNN, for an error message that
// quotes what the user typed.
std::string Printable(const std::string& text);

}  // namespace dustup::app
