#include "app/dustup-server/config_check.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace dustup::server {
namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Shown in a message, so a stray control byte in a file cannot garble the terminal.
std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text.substr(0, 60)) shown.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
  return shown + (text.size() > 60 ? "..." : "");
}

std::string Known(const std::set<std::string>& settings) {
  std::string text;
  for (const std::string& s : settings) text += (text.empty() ? "" : ", ") + s;
  return text;
}

}  // namespace

std::vector<std::string> ConfigFileProblems(const std::filesystem::path& file, const std::set<std::string>& settings) {
  std::ifstream in(file);
  if (!in) return {"--config " + file.string() + ": the file cannot be read"};
  std::vector<std::string> problems;
  std::map<std::string, int> seen;
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    const std::string line = Trimmed(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const std::string where = file.string() + " line " + std::to_string(number) + ": ";
    const auto equals = line.find('=');
    std::string name = equals == std::string::npos ? std::string() : Trimmed(line.substr(0, equals));
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameCharacter) ||
        Trimmed(line.substr(equals + 1)).empty()) {
      problems.push_back(where + "\"" + Shown(line) + "\" is not a \"name = value\" line");
      continue;
    }
    std::replace(name.begin(), name.end(), '_', '-');
    if (settings.count(name) == 0) {
      problems.push_back(where + "\"" + Shown(name) + "\" is no setting (the settings: " + Known(settings) + ")");
    } else if (auto [at, fresh] = seen.emplace(name, number); !fresh) {
      problems.push_back(where + "\"" + name + "\" was already set on line " + std::to_string(at->second));
    }
  }
  return problems;
}

}  // namespace dustup::server
