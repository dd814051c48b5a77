#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace dustup::services::relay {

// The relay's count of network connections, shared by all its hosts: how many in all,
// how many of one address are still waiting for admission, how many one address and port
// holds, and how many wait for admission in all. A connection is counted from the moment
// it is let in until it is gone, so a client that opens connections and never asks for
// admission cannot take every slot. When the waiting places in all are taken, a new
// connection takes the place of the one that has waited longest: a crowd of addresses
// reconnecting over and over then cannot keep a player out, since a player asks for
// admission within a moment of connecting and so never waits longest.
class ConnectionQuota {
 public:
  struct Limits {
    std::size_t total = 0;
    std::size_t pending_per_address = 0;
    std::size_t per_endpoint = 0;
    std::size_t pending_total = 0;  // 0: only `total` bounds them
  };
  enum class Verdict { Accepted, ServerFull, AddressBusy, EndpointBusy };
  struct Entry {
    Verdict verdict = Verdict::ServerFull;
    std::uint64_t ticket = 0;  // names the connection to Admitted, Leave and an eviction
  };
  // Told, from the thread of whoever entered, that a waiting connection of that host must
  // go; its place is already given to another.
  using Evict = std::function<void(std::uint64_t ticket)>;

  explicit ConnectionQuota(Limits limits) : limits_(limits) {}

  // A host of the relay: its index for Enter, and how it is told to end a connection.
  int AddHost(Evict evict);
  // Counts a new connection of that host when the limits allow it, as waiting for admission.
  Entry Enter(std::uint32_t address, std::uint16_t port, int host);
  // The connection was admitted: it no longer holds one of the waiting places.
  void Admitted(std::uint64_t ticket);
  // The connection is gone; nothing when it was evicted already.
  void Leave(std::uint64_t ticket);

  std::size_t Total() const;

 private:
  struct Record {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    int host = 0;
    bool pending = true;
  };
  static std::uint64_t Endpoint(std::uint32_t address, std::uint16_t port) {
    return (static_cast<std::uint64_t>(address) << 16) | port;
  }
  static void Decrement(std::unordered_map<std::uint64_t, std::size_t>& counts, std::uint64_t key);
  // The longest-waiting connection, taken out of the count; 0 when none waits.
  std::uint64_t TakeOldestPending(int* host);
  void Remove(std::unordered_map<std::uint64_t, Record>::iterator it);
  void TrimOrder();

  const Limits limits_;
  mutable std::mutex mutex_;
  std::size_t total_ = 0;
  std::size_t pending_total_ = 0;
  std::uint64_t next_ticket_ = 1;
  std::unordered_map<std::uint64_t, Record> records_;         // by ticket
  std::deque<std::uint64_t> pending_order_;                   // oldest first; gone ones skipped
  std::unordered_map<std::uint64_t, std::size_t> pending_;    // by address
  std::unordered_map<std::uint64_t, std::size_t> endpoints_;  // by address and port
  std::vector<Evict> hosts_;
};

const char* VerdictText(ConnectionQuota::Verdict verdict);

}  // namespace dustup::services::relay
