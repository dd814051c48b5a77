#include "app/dustup/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "app/dustup/bots_command.h"
#include "app/dustup/duel_command.h"
#include "app/dustup/play_command.h"
#include "app/dustup/profile_demo.h"
#include "app/dustup/profile_view.h"
#include "bot/vs_computer_duel.h"

namespace dustup::app {

namespace {

using Mode = MatchMakingManager::MatchMode;

// Both the words --mode accepts and the table that turns a word back into its mode; a mode left
// out here cannot be chosen.
const std::vector<Mode> kModes{Mode::Newbie, Mode::Rockey, Mode::Pro, Mode::CustomRoom, Mode::None};

std::vector<std::string> SubcommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  // The filter that accepts everything matters: without one, CLI11 lists only the subcommands
  // already parsed, and this runs before the parse.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) names.push_back(sub->get_name());
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// The first word that is not an option names the subcommand; one that names none is
// refused by name, rather than as an argument nobody expected.
std::string UnknownSubcommand(const CLI::App& app, const std::vector<std::string>& args) {
  // An empty result means no objection: a missing word or a leading option such as --help is left
  // for the parser to judge.
  if (args.size() < 2 || args[1].empty() || args[1].front() == '-') return {};
  const std::vector<std::string> names = SubcommandNames(app);
  if (std::find(names.begin(), names.end(), args[1]) != names.end()) return {};
  return "unknown subcommand \"" + Printable(args[1]) + "\"; the subcommands are " + Joined(names);
}

}  // namespace

void AddDustupCommands(CLI::App& app, std::ostream& out, std::ostream& err) {
  app.require_subcommand(1);
  app.footer(ExitCodeRule());
  AddDuelCommand(app, out);
  AddProfileDemoCommand(app, out);
  AddProfileViewCommand(app, out);
  AddPlayCommand(app, out, err);
  AddBotsCommand(app, out);
}

int RunDustup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{"Dustup: a quickdraw duel game", args.empty() ? "dustup" : args.front()};
  AddDustupCommands(app, out, err);
  if (const std::string unknown = UnknownSubcommand(app, args); !unknown.empty()) {
    err << "dustup: " << unknown << "\nRun with --help for more information.\n";
    return kExitUsageError;
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseOrExit(app, static_cast<int>(argv.size()), argv.data(), out, err).value_or(kExitSuccess);
}

void AddModeOption(CLI::App& command, const std::string& name, Mode& mode, const std::string& description,
                   const std::vector<Mode>& allowed) {
  const std::vector<Mode> modes = allowed.empty() ? kModes : allowed;
  std::vector<std::string> words;
  for (Mode m : modes) words.push_back(bot::ModeName(m));
  command
      .add_option_function<std::string>(
          name,
          [&mode, modes](const std::string& word) {
            for (Mode m : modes) {
              if (bot::ModeName(m) == word) mode = m;
            }
          },
          description)
      ->transform(CLI::IsMember(words, CLI::ignore_case))
      ->default_str(bot::ModeName(mode));
}

void CheckSeed(CLI::Option& option) {
  option.check(CLI::Validator(
      [](std::string& text) -> std::string {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [at, error] = std::from_chars(text.data(), end, value);
        // from_chars takes no sign or leading space for an unsigned value and reports overflow, so
        // "-1" and 18446744073709551616 both fail. "12x" stops at the x, short of the end.
        if (text.empty() || error != std::errc() || at != end) {
          return "a seed is a whole number from 0 to 18446744073709551615, not \"" + Printable(text) + "\"";
        }
        return {};
      },
      "0..2^64-1", "seed"));
}

void ShowDefaults(CLI::App& command) {
  for (CLI::Option* option : command.get_options()) {
    // Flags expect no value and are passed over, and a default text set earlier, such as that of
    // --mode, is kept. Only options registered before the call are reached.
    if (option->get_default_str().empty() && option->get_expected_min() > 0) option->capture_default_str();
  }
}

std::string Printable(const std::string& text) {
  std::string shown;
  for (char c : text) {
    // Without the cast, a byte above 0x7F could be negative and print as more than two hex digits.
    // The two UTF-8 bytes C3 A9 come out as \xC3\xA9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(c);
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += escaped;
  }
  return shown;
}

}  // namespace dustup::app
