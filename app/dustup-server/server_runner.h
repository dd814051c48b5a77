#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace dustup::server {

struct ServerSettings {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 7770;
  std::string game_version = "1.0";
  std::string database;  // the backend store; empty: the backend's default
};

// Opens the backend, serves the relay on the network and waits for SIGINT or SIGTERM.
// Returns the process's exit code.
int RunServer(const ServerSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace dustup::server
