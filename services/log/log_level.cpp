#include "services/log/log_level.h"

#include <array>

namespace dustup::services {
namespace {

std::string_view EventOf(std::string_view line) {
  constexpr std::string_view kPrefix = "event=";
  if (line.substr(0, kPrefix.size()) != kPrefix) return {};
  line.remove_prefix(kPrefix.size());
  return line.substr(0, line.find(' '));
}

constexpr std::array<std::string_view, 4> kAlwaysSaid{"start", "stopping", "stop", "listening"};

bool IsProblem(std::string_view event) {
  for (std::string_view word : {"refused", "failed", "dropped", "limit", "error", "banned"}) {
    if (event.find(word) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::optional<LogLevel> ParseLogLevel(std::string_view name) {
  if (name == "debug") return LogLevel::Debug;
  if (name == "info") return LogLevel::Info;
  if (name == "warning") return LogLevel::Warning;
  return std::nullopt;
}

LogLevel LevelOf(std::string_view line) {
  const std::string_view event = EventOf(line);
  if (event.empty()) return LogLevel::Warning;
  if (event == "request") return LogLevel::Debug;
  for (std::string_view said : kAlwaysSaid) {
    if (event == said) return LogLevel::Warning;
  }
  return IsProblem(event) ? LogLevel::Warning : LogLevel::Info;
}

}  // namespace dustup::services
