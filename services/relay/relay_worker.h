#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "services/enet/sealed_peer.h"
#include "services/enet/session_keyring.h"
#include "services/relay/complaint_budget.h"
#include "services/relay/connection_quota.h"
#include "services/relay/relay_core.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;
typedef struct _ENetPacket ENetPacket;

namespace dustup::services::relay {

// One ENet host of the relay and the thread that serves it. Everything ENet is touched on
// that thread alone. What the core sends to this host's phones — from this thread or from
// another host's, when the two players of a room sit on different hosts — is handed over
// through a mailbox that only ever holds its own small lock; no host waits for another.
class RelayWorker {
 public:
  struct Settings {
    RelayNetworkOptions network;
    int service_timeout_ms = 2;
    bool sweeps = false;  // this worker also hangs up on connections past the admission deadline
    std::string thread_name = "relay";  // at most 15 characters
    LogSink log;
    // Seals every phone's traffic when it holds keys; the server owns it.
    const enet::SessionKeyring* keyring = nullptr;
  };

  RelayWorker(RelayCore& core, ConnectionQuota& quota, ENetHost* host, Settings settings);
  ~RelayWorker();
  RelayWorker(const RelayWorker&) = delete;
  RelayWorker& operator=(const RelayWorker&) = delete;

  void Start();
  void RequestStop() { stop_ = true; }
  // Waits for the thread, which says goodbye to its phones and destroys the host.
  void Join();
  // Phones this host serves now; safe from any thread.
  std::size_t Peers() const { return live_.load(); }
  // Packets dropped because they did not open; safe from any thread.
  std::uint64_t SealRefusals() const { return seal_refusals_.load(); }

 private:
  struct Outgoing {
    ConnectionId id = 0;
    std::string text;
    bool close = false;
    std::uint64_t evict = 0;  // a waiting connection's quota ticket: its place went to another
  };
  // What the core's link to one phone holds: where to post, and how many error replies
  // were posted, so the worker can tell a refused packet from an accepted one.
  struct LinkRecord {
    RelayWorker* worker = nullptr;
    std::atomic<ConnectionId> id{0};
    std::atomic<std::uint32_t> errors{0};
  };
  // A phone of this host, on the worker's thread only.
  struct PeerState {
    ENetPeer* peer = nullptr;
    ConnectionId id = 0;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::uint64_t ticket = 0;  // its place in the quota
    bool pending = true;   // not yet admitted by the core
    bool closing = false;  // the core is done with it; nothing more is sent
    std::size_t queued_bytes = 0;     // sent to ENet and not yet acknowledged
    std::size_t queued_messages = 0;
    int junk_streak = 0;
    std::uint32_t held_replies = 0;  // error replies still to come that go unsent
    ComplaintBudget complaints;
    std::shared_ptr<LinkRecord> link;
    std::unique_ptr<enet::SealedPeer> seal;  // null when the relay does not seal
  };

  void Post(Outgoing outgoing);
  bool MailboxEmpty();
  // Waits until a datagram or a post from another thread comes, or the service timeout.
  void WaitForTraffic();
  void Run();
  void Turn();
  void Handle(const ENetEvent& event);
  void Accept(ENetPeer* peer);
  void Refuse(ENetPeer* peer, const std::string& reason);
  void Receive(PeerState& state, const ENetPacket& packet);
  // A packet that did not open: never handled, counted against its connection.
  void RefuseUnopened(PeerState& state, const char* why);
  void Forget(ENetPeer* peer);
  // The quota gave this waiting connection's place to a newer one: it goes at once.
  void Evict(std::uint64_t ticket);
  // Moves the mailbox into ENet's queues; true when anything was queued.
  bool Flush();
  void Deliver(PeerState& state, const std::string& text);
  // Ends a phone the relay gives up on: it hears nothing more, its room hears it left.
  enum class Leaving { Now, AfterWhatIsQueued };
  void Drop(PeerState& state, const std::string& reason, Leaving leaving);
  void Log(const std::string& line) const;
  void LogRefusal(const std::string& line);
  void ShutDown();
  static void Released(ENetPacket* packet);

  RelayCore& core_;
  ConnectionQuota& quota_;
  ENetHost* host_;
  const Settings settings_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> live_{0};
  std::atomic<std::uint64_t> seal_refusals_{0};

  std::mutex mailbox_mutex_;
  std::deque<Outgoing> mailbox_;
  // Set while the thread waits for traffic, so a post from elsewhere knows to wake it.
  std::atomic<bool> waiting_{false};
  int wake_fd_ = -1;

  // The worker's thread only.
  std::unordered_map<ConnectionId, std::unique_ptr<PeerState>> peers_;
  std::unordered_map<std::uint64_t, ConnectionId> tickets_;  // the waiting ones, by quota ticket
  int quota_host_ = 0;
  ComplaintBudget refusal_lines_;
  std::chrono::steady_clock::time_point next_sweep_{};
};

}  // namespace dustup::services::relay
