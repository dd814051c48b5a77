/*
 * Works out a backend's settings from environment variables and makes a store setting fit to show.
 * FromEnvironment gathers the values, leaning on the two Default functions where a variable gives
 * none. DescribeStore stands apart and only rewrites the text it is given.
 */
#include "services/backend/backend_options.h"

#include <cstdlib>

namespace dustup::services::backend {
namespace {

// Unset and set-but-empty both come back as an empty string, so callers test only for empty.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::filesystem::path BackendOptions::DefaultDatabasePath() {
  std::filesystem::path base;
  if (std::string xdg = Environment("XDG_DATA_HOME"); !xdg.empty()) {
    base = xdg;
  } else if (std::string home = Environment("HOME"); !home.empty()) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = ".";
  }
  return base / "dustup" / "backend.sqlite3";
}

std::filesystem::path BackendOptions::DefaultContentDirectory() {
  if (std::string dir = Environment("DUSTUP_CONTENT_DIR"); !dir.empty()) return dir;
#ifdef DUSTUP_DEFAULT_CONTENT_DIR
  return DUSTUP_DEFAULT_CONTENT_DIR;
#else
  return "content";
#endif
}

std::string BackendOptions::DescribeStore(const std::string& database_path) {
  const std::size_t scheme = database_path.find("://");
  // A SQLite path or ":memory:" has no password to hide and is returned unchanged.
  if (database_path.rfind("postgres", 0) != 0 || scheme == std::string::npos) {
    return database_path;
  }
  std::string shown = database_path;
  // user:secret@host
  const std::size_t authority = scheme + 3;
  const std::size_t at = shown.find('@', authority);
  const std::size_t colon = shown.find(':', authority);
  if (at != std::string::npos && colon != std::string::npos && colon < at) {
    shown.replace(colon + 1, at - colon - 1, "***");
  }
  // ...?password=secret&...
  for (std::size_t key = shown.find("password="); key != std::string::npos;
       key = shown.find("password=", key + 1)) {
    // 9 is the length of "password=".
    const std::size_t value = key + 9;
    const std::size_t end = shown.find('&', value);
    shown.replace(value, (end == std::string::npos ? shown.size() : end) - value, "***");
  }
  return shown;
}

BackendOptions BackendOptions::FromEnvironment() {
  BackendOptions options;
  std::string database = Environment("DUSTUP_BACKEND_DB");
  options.database_path = database.empty() ? DefaultDatabasePath().string() : database;
  options.content_dir = DefaultContentDirectory();
  options.realtime_secret = Environment("DUSTUP_REALTIME_SECRET");
  options.session_secret = Environment("DUSTUP_SESSION_SECRET");
  return options;
}

}  // namespace dustup::services::backend
