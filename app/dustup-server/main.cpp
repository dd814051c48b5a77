#include <CLI/CLI.hpp>

#include <iostream>

#include "app/dustup-server/server_runner.h"

// dustup-server [--bind ADDRESS] [--port PORT] [--game-version V] [--db FILE]
int main(int argc, char** argv) {
  CLI::App app{"Dustup's services on the network: the realtime relay over UDP, with the "
               "backend in the same process to vouch for the players' tokens."};
  dustup::server::ServerSettings settings;
  app.add_option("--bind", settings.bind, "the address to listen on (default: loopback)");
  app.add_option("--port", settings.port, "the UDP port of the relay")->check(CLI::Range(1, 65535));
  app.add_option("--game-version", settings.game_version, "the only game version admitted");
  app.add_option("--db", settings.database, "the backend store (default: DUSTUP_BACKEND_DB or the data folder)");
  CLI11_PARSE(app, argc, argv);
  return dustup::server::RunServer(settings, std::cout, std::cerr);
}
