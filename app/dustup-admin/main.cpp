#include <CLI/CLI.hpp>
#include <iostream>

#include "app/dustup-admin/admin_commands.h"
#include "services/backend/backend_options.h"

// dustup-admin [--db FILE] reload-content [--content DIR]
// dustup-admin [--db FILE] ban PLAYER_ID | unban PLAYER_ID
int main(int argc, char** argv) {
  namespace backend = dustup::services::backend;
  CLI::App app{"Looks after a Dustup backend store: title content and bans."};
  app.require_subcommand(1);
  std::string database = backend::BackendOptions::FromEnvironment().database_path;
  app.add_option("--db", database,
                 "the backend store (default: DUSTUP_BACKEND_DB or the data folder)");

  std::string content = backend::BackendOptions::DefaultContentDirectory().string();
  CLI::App* reload = app.add_subcommand("reload-content", "put the title content into the store");
  reload->add_option("--content", content, "the content folder (default: DUSTUP_CONTENT_DIR)");

  std::string player_id;
  CLI::App* ban = app.add_subcommand("ban", "refuse an account's logins and sessions");
  ban->add_option("player_id", player_id, "the account's player id")->required();
  CLI::App* unban = app.add_subcommand("unban", "let a banned account in again");
  unban->add_option("player_id", player_id, "the account's player id")->required();

  CLI11_PARSE(app, argc, argv);
  dustup::admin::AdminCommands commands(database, std::cout, std::cerr);
  if (reload->parsed()) return commands.ReloadContent(content);
  return commands.SetBanned(player_id, ban->parsed());
}
