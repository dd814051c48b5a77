#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace dustup::services::relay {

// The relay's count of network connections, shared by all its hosts: how many in all,
// how many of one address are still waiting for admission, how many one address and port
// holds. A connection is counted from the moment it is let in until it is gone, so a
// client that opens connections and never asks for admission cannot take every slot.
class ConnectionQuota {
 public:
  struct Limits {
    std::size_t total = 0;
    std::size_t pending_per_address = 0;
    std::size_t per_endpoint = 0;
  };
  enum class Verdict { Accepted, ServerFull, AddressBusy, EndpointBusy };

  explicit ConnectionQuota(Limits limits) : limits_(limits) {}

  // Counts a new connection when the limits allow it, as waiting for admission.
  Verdict Enter(std::uint32_t host, std::uint16_t port);
  // The connection was admitted: it no longer holds one of its address's waiting places.
  void Admitted(std::uint32_t host);
  void Leave(std::uint32_t host, std::uint16_t port, bool pending);

  std::size_t Total() const;

 private:
  static std::uint64_t Endpoint(std::uint32_t host, std::uint16_t port) {
    return (static_cast<std::uint64_t>(host) << 16) | port;
  }
  static void Decrement(std::unordered_map<std::uint64_t, std::size_t>& counts, std::uint64_t key);

  const Limits limits_;
  mutable std::mutex mutex_;
  std::size_t total_ = 0;
  std::unordered_map<std::uint64_t, std::size_t> pending_;    // by address
  std::unordered_map<std::uint64_t, std::size_t> endpoints_;  // by address and port
};

const char* VerdictText(ConnectionQuota::Verdict verdict);

}  // namespace dustup::services::relay
