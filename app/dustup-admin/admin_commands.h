#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace dustup::admin {

// What an operator does to a backend store by hand. Each command opens the store, does
// one thing, reports on the given stream and returns the process exit code. A SQLite store
// that is not there is refused unless `create` says to make it: a mistyped path must not
// answer with a new, empty store.
class AdminCommands {
 public:
  AdminCommands(std::string database_path, std::ostream& out, std::ostream& err, bool create = false);

  int ReloadContent(const std::filesystem::path& content_dir);
  // A ban's reason, when given, is what the banned phone is told at its next login.
  int SetBanned(const std::string& player_id, bool banned, const std::string& reason = {});
  // Balances, statistics, data, inventory and whether the account is banned.
  int Show(const std::string& player_id);
  // One page of accounts, oldest first, each with its devices, last login and balances;
  // pages count from 1. A non-empty `search` keeps the accounts whose id or a device is
  // exactly it, or whose name holds it.
  int List(int page, int per_page, const std::string& search = {});

 private:
  std::string database_path_;
  bool create_;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace dustup::admin
