#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "services/relay/relay_core.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;

namespace dustup::services::relay {

struct RelayServerOptions {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 7770;  // 0: any free port (see Port())
  std::size_t max_peers = 1024;
  // How long one turn of the network thread waits for traffic.
  int service_timeout_ms = 2;
  LogSink log;
};

// Serves a relay core on a UDP port over ENet: one reliable, ordered channel, one JSON
// message per packet. Every call into the core happens on the server's own thread;
// replies are queued and sent from there, so the core may also serve in-process clients
// on other threads at the same time.
class RelayServer {
 public:
  RelayServer(RelayCore& core, RelayServerOptions options);
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // Binds and starts the network thread; false (with a log line) when the port is taken.
  bool Start();
  // Says goodbye to every client, closes their connections on the core, stops the thread.
  void Stop();
  std::uint16_t Port() const { return port_; }

 private:
  struct Outgoing {
    ConnectionId id = 0;
    std::string text;
    bool close = false;
  };

  void Run();
  void Handle(const ENetEvent& event);
  void Connect(ENetPeer* peer);
  void Flush();
  void Queue(Outgoing outgoing);
  void Log(const std::string& line) const;
  void ShutDown();

  RelayCore& core_;
  RelayServerOptions options_;
  ENetHost* host_ = nullptr;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  bool enet_ready_ = false;

  std::mutex queue_mutex_;
  std::deque<Outgoing> queue_;
  // Network thread only.
  std::unordered_map<ENetPeer*, ConnectionId> ids_;
  std::unordered_map<ConnectionId, ENetPeer*> peers_;
};

}  // namespace dustup::services::relay
