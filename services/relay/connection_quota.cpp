/*
 * Counts the relay's connections against three caps and refuses a new one once a cap is reached.
 * An accepted Enter has to be matched by one Leave, with Admitted in between if the client gets
 * that far; Leave's `pending` tells whether the waiting place is still held. The counts are read
 * and changed under one mutex.
 */
#include "services/relay/connection_quota.h"

namespace dustup::services::relay {

ConnectionQuota::Verdict ConnectionQuota::Enter(std::uint32_t host, std::uint16_t port) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (total_ >= limits_.total) return Verdict::ServerFull;
  auto pending = pending_.find(host);
  if (pending != pending_.end() && pending->second >= limits_.pending_per_address) {
    return Verdict::AddressBusy;
  }
  auto endpoint = endpoints_.find(Endpoint(host, port));
  if (endpoint != endpoints_.end() && endpoint->second >= limits_.per_endpoint) {
    return Verdict::EndpointBusy;
  }
  // All three checks come before the first increment, so a refused connection leaves no count
  // behind and must not be passed to Leave.
  ++total_;
  ++pending_[host];
  ++endpoints_[Endpoint(host, port)];
  return Verdict::Accepted;
}

void ConnectionQuota::Decrement(std::unordered_map<std::uint64_t, std::size_t>& counts,
                                std::uint64_t key) {
  auto it = counts.find(key);
  if (it == counts.end()) return;
  // Erasing at zero keeps the maps to addresses that hold something now, rather than one entry for
  // each address ever seen.
  if (--it->second == 0) counts.erase(it);
}

void ConnectionQuota::Admitted(std::uint32_t host) {
  std::lock_guard<std::mutex> lock(mutex_);
  Decrement(pending_, host);
}

void ConnectionQuota::Leave(std::uint32_t host, std::uint16_t port, bool pending) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (total_ > 0) --total_;
  if (pending) Decrement(pending_, host);
  Decrement(endpoints_, Endpoint(host, port));
}

std::size_t ConnectionQuota::Total() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return total_;
}

const char* VerdictText(ConnectionQuota::Verdict verdict) {
  switch (verdict) {
    case ConnectionQuota::Verdict::Accepted: return "accepted";
    case ConnectionQuota::Verdict::ServerFull: return "the relay is full";
    case ConnectionQuota::Verdict::AddressBusy: return "too many connections from this address are waiting for admission";
    case ConnectionQuota::Verdict::EndpointBusy: return "too many connections from this address and port";
  }
  return "refused";
}

}  // namespace dustup::services::relay
