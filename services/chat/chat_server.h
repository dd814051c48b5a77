#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "services/chat/chat_core.h"
#include "services/enet/sealed_peer.h"
#include "services/enet/session_keyring.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;

namespace dustup::services::chat {

struct ChatServerOptions {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 7780;  // 0: any free port (see Port())
  std::size_t max_peers = 1024;  // ENet allows at most 4095
  // How long one turn of the network thread waits for traffic.
  int service_timeout_ms = 2;
  // Given keys, every phone's traffic is sealed (protocol/sealing/sealed_frame.h); empty,
  // the chat speaks plain JSON.
  enet::SessionKeyring keyring;
  // A connection whose last this many packets did not open goes.
  int max_unopened_streak = 32;
};

// The chat on a UDP port of its own over ENet: one reliable, ordered channel, one JSON
// message per packet (protocol/chat/chat_wire.h). Every call into the core happens on the
// server's own thread; answers are queued and sent from there.
class ChatServer {
 public:
  ChatServer(ChatOptions options, ChatDirectory directory, ChatServerOptions server = {});
  ~ChatServer();
  ChatServer(const ChatServer&) = delete;
  ChatServer& operator=(const ChatServer&) = delete;

  // Binds and starts the network thread; false (with a log line) when the port is taken.
  bool Start();
  // Says goodbye to every client and stops the thread.
  void Stop();
  std::uint16_t Port() const { return port_; }
  ChatCore& core() { return *core_; }
  // Packets dropped, never handled, because they did not open; safe from any thread.
  std::uint64_t SealRefusals() const { return seal_refusals_.load(); }

 private:
  struct Outgoing {
    ConnectionId id = 0;
    std::string text;
    bool close = false;
  };

  void Run();
  void Handle(const ENetEvent& event);
  void Flush();
  void Receive(ENetPeer* peer, ConnectionId id, std::string_view packet);
  void Send(ENetPeer* peer, ConnectionId id, const std::string& text);
  void Queue(Outgoing outgoing);
  void Log(const std::string& line) const;
  void ShutDown();
  static double Now();

  ChatOptions options_;
  ChatServerOptions server_;
  std::unique_ptr<ChatCore> core_;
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
  ConnectionId next_id_ = 1;
  // A sealed connection's end and how many of its packets in a row did not open.
  struct Seal {
    std::unique_ptr<enet::SealedPeer> peer;
    int unopened_streak = 0;
  };
  std::unordered_map<ConnectionId, Seal> seals_;
  std::atomic<std::uint64_t> seal_refusals_{0};
};

}  // namespace dustup::services::chat
