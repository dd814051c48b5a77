/*
 * Decides where dustup keeps its data when the user names no folder, and supplies the checks for
 * options that name a device or a folder. The checks run during the parse and answer with an error
 * text, where an empty text means the value is accepted.
 */
#include "app/dustup/data_folder.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

#include "app/dustup/command_line.h"
#include "backend/device_identity.h"

namespace dustup::app {

namespace fs = std::filesystem;

namespace {

// Unset, empty and relative values all count as absent, so XDG_DATA_HOME=data falls through to
// HOME.
std::optional<fs::path> AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  fs::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<fs::path> DefaultDataFolder() {
  if (auto data = AbsoluteVariable("XDG_DATA_HOME")) return *data / "dustup";
  if (auto home = AbsoluteVariable("HOME")) return *home / ".local" / "share" / "dustup";
  return std::nullopt;
}

std::string DefaultDataFolderText() {
  const auto folder = DefaultDataFolder();
  return "$XDG_DATA_HOME/dustup or ~/.local/share/dustup" + (folder ? ", here " + folder->string() : std::string());
}

fs::path DevicesFolder(const fs::path& data) { return data / "devices"; }

void CheckDeviceName(CLI::Option& option) {
  option.check(CLI::Validator(
      [](std::string& name) {
        const std::string problem = device_identity::DeviceNameProblem(name);
        return problem.empty() ? std::string() : "\"" + Printable(name) + "\": " + problem;
      },
      "NAME", "device name"));
}

void CheckDataFolder(CLI::Option& option) {
  option.check(CLI::Validator(
      [](std::string& dir) -> std::string {
        if (dir.empty()) return "the data folder cannot be empty";
        std::error_code ec;
        // A folder that does not exist yet passes. The error_code overloads keep a failed lookup
        // from throwing out of the validator.
        if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) return "\"" + Printable(dir) + "\" is not a folder";
        return {};
      },
      "DIR", "data folder"));
}

// Stricter than the data folder: this one must already exist.
void CheckContentFolder(CLI::Option& option) { option.check(CLI::ExistingDirectory); }

}  // namespace dustup::app
