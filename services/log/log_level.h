#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dustup::services {

// How much of the server's log an operator wants: every request (debug); logins, rooms,
// matches, bans and refusals (info); only refusals and failures (warning). The start and
// the stop are said at every level.
enum class LogLevel { Debug, Info, Warning };

inline constexpr const char* kLogLevelNames = "debug, info or warning";

std::optional<LogLevel> ParseLogLevel(std::string_view name);

// The level of one log line, from its event: "event=request ..." is debug, a refusal or a
// failure (and any line that is not structured) is warning, the rest is info.
LogLevel LevelOf(std::string_view line);

// Whether a line of `line`'s level is written at `chosen`.
inline bool Written(std::string_view line, LogLevel chosen) { return LevelOf(line) >= chosen; }

}  // namespace dustup::services
