#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/enet/session_keyring.h"
#include "services/relay/connection_quota.h"
#include "services/relay/relay_core.h"
#include "services/relay/relay_options.h"

typedef struct _ENetHost ENetHost;

namespace dustup::services::relay {

class RelayWorker;

struct RelayServerOptions {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 7770;  // 0: any free port (see Port())
  // Phones the server holds in all; past it a phone is told the relay is full.
  std::size_t max_peers = 1024;
  // How long one turn of a network thread waits for traffic.
  int service_timeout_ms = 2;
  LogSink log;
  // Given keys, every phone's traffic is sealed (protocol/sealing/sealed_frame.h); empty,
  // the relay speaks plain JSON, as to the tests' own sockets.
  enet::SessionKeyring keyring;
};

// Serves a relay core on one UDP port over ENet: one reliable, ordered channel, one JSON
// message per packet. The port is shared by several ENet hosts, each served by a thread of
// its own (see RelayWorker); the core's replies are handed to the thread of the host that
// serves the phone, so the core may also serve in-process clients on other threads.
class RelayServer {
 public:
  RelayServer(RelayCore& core, RelayServerOptions options, RelayNetworkOptions network = {});
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // Binds and starts the network threads; false (with a log line) when the port is taken.
  bool Start();
  // Says goodbye to every client, closes their connections on the core, stops the threads.
  void Stop();
  std::uint16_t Port() const { return port_; }
  // Network connections held now, admitted or not.
  std::size_t Connections() const { return quota_.Total(); }
  // The phones each host serves now: how the kernel spread them.
  std::vector<std::size_t> ConnectionsPerHost() const;
  // Packets dropped, never handled, because they did not open: forged, tampered with,
  // replayed, or of another session.
  std::uint64_t SealRefusals() const;
  bool Seals() const { return options_.keyring.Seals(); }

 private:
  void Log(const std::string& line) const;
  void ReportBuffers(const std::vector<ENetHost*>& hosts) const;

  RelayCore& core_;
  RelayServerOptions options_;
  RelayNetworkOptions network_;
  ConnectionQuota quota_;
  std::uint16_t port_ = 0;
  bool enet_ready_ = false;
  std::vector<std::unique_ptr<RelayWorker>> workers_;
};

}  // namespace dustup::services::relay
