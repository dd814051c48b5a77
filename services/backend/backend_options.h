#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/backend/clock.h"

namespace dustup::services::backend {

using LogSink = std::function<void(const std::string& line)>;

// How a backend core is set up. The defaults suit tests: an in-memory store, no content,
// the system clock and a log on standard error.
struct BackendOptions {
  // A SQLite file, ":memory:", or a PostgreSQL database as a URL
  // ("postgresql://user@host:port/database?..."): several servers may share the latter.
  std::string database_path = ":memory:";
  // A store that has never been seeded is filled from here when the core opens.
  std::optional<std::filesystem::path> content_dir;
  // Signs realtime tokens. Empty: the store's own secret, made at random on first start.
  std::string realtime_secret;
  // Signs session tickets. Empty: the store's own secret, made at random on first start.
  // Servers that share a store and this secret accept each other's tickets.
  std::string session_secret;
  std::shared_ptr<const Clock> clock;
  LogSink log;
  std::chrono::seconds session_lifetime{std::chrono::hours(24)};
  // Read every leaderboard into memory when the core opens, so the first board asked for
  // answers at once. Off: at the first board read (for short-lived tools).
  bool rank_boards_at_start = true;
  std::chrono::seconds realtime_token_lifetime{std::chrono::hours(24)};
  // A session key goes with every realtime token, for the relay and the chat to seal the
  // phone's traffic with. Off only where those services do not seal (a development
  // server told so): a phone holding a key speaks to nothing but a sealing service.
  bool issue_session_keys = true;
  // The name of the server whose relay carries the matches this core settles (its relay's
  // address): at start the core settles what is still owed of that server's matches, and
  // only those, so servers sharing a store never settle each other's live matches. Empty:
  // nothing is settled at start (the admin tool, the embedded default).
  std::string carrier;
  // How often the boards in memory look for what other servers (and the admin tool) on
  // the same store changed; on PostgreSQL a commit is announced at once besides. Zero:
  // never, for short-lived tools.
  std::chrono::milliseconds board_poll{1000};
  // How many board changes the store keeps for servers that fall behind; one that falls
  // further rebuilds its boards from the store.
  std::int64_t board_changes_kept = 100000;

  // The server's settings: DUSTUP_BACKEND_DB (a path or a PostgreSQL URL; else the
  // default store path),
  // DUSTUP_CONTENT_DIR (else the content folder of the source tree),
  // DUSTUP_REALTIME_SECRET and DUSTUP_SESSION_SECRET.
  static BackendOptions FromEnvironment();

  // $XDG_DATA_HOME/dustup/backend.sqlite3, falling back to ~/.local/share.
  static std::filesystem::path DefaultDatabasePath();
  static std::filesystem::path DefaultContentDirectory();
  // The store setting as it may be shown or logged: a PostgreSQL URL without its password.
  static std::string DescribeStore(const std::string& database_path);
};

}  // namespace dustup::services::backend
