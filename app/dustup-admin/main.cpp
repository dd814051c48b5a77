#include <CLI/CLI.hpp>
#include <iostream>

#include "app/dustup-admin/admin_commands.h"
#include "services/log/exit_codes.h"
#include "services/backend/backend_options.h"

// dustup-admin [--db FILE] reload-content [--content DIR]
// dustup-admin [--db FILE] ban PLAYER_ID | unban PLAYER_ID | show PLAYER_ID
// dustup-admin [--db FILE] list [--page N] [--per-page N]
// --db may also come after the subcommand.
int main(int argc, char** argv) {
  namespace backend = dustup::services::backend;
  CLI::App app{"Looks after a Dustup backend store: title content, bans and players."};
  app.require_subcommand(1);
  app.footer(dustup::app::ExitCodeRule());
  // Options a subcommand does not know go to the program, so --db works after it too.
  app.fallthrough();
  std::string database = backend::BackendOptions::FromEnvironment().database_path;
  app.add_option("--db", database,
                 "the backend store (default: DUSTUP_BACKEND_DB or the data folder)")
      ->default_str(database);
  bool create = false;
  app.add_flag("--create", create, "make a new, empty store when --db names none (otherwise refused)");

  std::string content = backend::BackendOptions::DefaultContentDirectory().string();
  CLI::App* reload = app.add_subcommand("reload-content", "put the title content into the store");
  reload->add_option("--content", content, "the content folder (default: DUSTUP_CONTENT_DIR or the built-in one)")
      ->capture_default_str();

  std::string player_id;
  CLI::App* ban = app.add_subcommand("ban", "refuse an account's logins and sessions");
  ban->add_option("player_id", player_id, "the account's player id")->required();
  std::string reason;
  ban->add_option("--reason", reason, "why: the banned phone is told it at its next login (default: none)");
  CLI::App* unban = app.add_subcommand("unban", "let a banned account in again");
  unban->add_option("player_id", player_id, "the account's player id")->required();

  CLI::App* show = app.add_subcommand("show", "an account's balances, statistics, data, inventory and ban");
  show->add_option("player_id", player_id, "the account's player id")->required();
  int page = 1;
  int per_page = 20;
  std::string search;
  CLI::App* list = app.add_subcommand("list", "the accounts, oldest first, a page at a time, with devices, last login and balances");
  list->add_option("--search", search, "only accounts whose id or a device is TEXT, or whose name holds it (default: all)");
  list->add_option("--page", page, "which page (from 1)")->check(CLI::Range(1, 1000000))->capture_default_str();
  list->add_option("--per-page", per_page, "accounts per page")->check(CLI::Range(1, 1000))->capture_default_str();

  if (auto code = dustup::app::ParseOrExit(app, argc, argv, std::cout, std::cerr)) return *code;
  dustup::admin::AdminCommands commands(database, std::cout, std::cerr, create);
  if (reload->parsed()) return commands.ReloadContent(content);
  if (show->parsed()) return commands.Show(player_id);
  if (list->parsed()) return commands.List(page, per_page, search);
  return commands.SetBanned(player_id, ban->parsed(), reason);
}
