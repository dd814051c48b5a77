#include "services/relay/connection_quota.h"

namespace dustup::services::relay {

int ConnectionQuota::AddHost(Evict evict) {
  std::lock_guard<std::mutex> lock(mutex_);
  hosts_.push_back(std::move(evict));
  return static_cast<int>(hosts_.size()) - 1;
}

ConnectionQuota::Entry ConnectionQuota::Enter(std::uint32_t address, std::uint16_t port, int host) {
  std::uint64_t evicted = 0;
  int evicted_host = 0;
  Entry entry;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (total_ >= limits_.total) return {Verdict::ServerFull, 0};
    auto pending = pending_.find(address);
    if (pending != pending_.end() && pending->second >= limits_.pending_per_address) {
      return {Verdict::AddressBusy, 0};
    }
    auto endpoint = endpoints_.find(Endpoint(address, port));
    if (endpoint != endpoints_.end() && endpoint->second >= limits_.per_endpoint) {
      return {Verdict::EndpointBusy, 0};
    }
    if (limits_.pending_total > 0 && pending_total_ >= limits_.pending_total) {
      evicted = TakeOldestPending(&evicted_host);
    }
    ++total_;
    ++pending_total_;
    ++pending_[address];
    ++endpoints_[Endpoint(address, port)];
    entry = {Verdict::Accepted, next_ticket_++};
    records_.emplace(entry.ticket, Record{address, port, host, true});
    pending_order_.push_back(entry.ticket);
  }
  if (evicted != 0 && evicted_host >= 0 && static_cast<std::size_t>(evicted_host) < hosts_.size() &&
      hosts_[static_cast<std::size_t>(evicted_host)]) {
    hosts_[static_cast<std::size_t>(evicted_host)](evicted);
  }
  return entry;
}

std::uint64_t ConnectionQuota::TakeOldestPending(int* host) {
  while (!pending_order_.empty()) {
    const std::uint64_t ticket = pending_order_.front();
    pending_order_.pop_front();
    auto it = records_.find(ticket);
    if (it == records_.end() || !it->second.pending) continue;
    *host = it->second.host;
    Remove(it);
    return ticket;
  }
  return 0;
}

void ConnectionQuota::Decrement(std::unordered_map<std::uint64_t, std::size_t>& counts,
                                std::uint64_t key) {
  auto it = counts.find(key);
  if (it == counts.end()) return;
  // Erasing at zero keeps the maps to addresses that hold something now, rather than one entry for
  // each address ever seen.
  if (--it->second == 0) counts.erase(it);
}

void ConnectionQuota::Remove(std::unordered_map<std::uint64_t, Record>::iterator it) {
  const Record& record = it->second;
  if (total_ > 0) --total_;
  if (record.pending) {
    if (pending_total_ > 0) --pending_total_;
    Decrement(pending_, record.address);
  }
  Decrement(endpoints_, Endpoint(record.address, record.port));
  records_.erase(it);
}

void ConnectionQuota::Admitted(std::uint64_t ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = records_.find(ticket);
  if (it == records_.end() || !it->second.pending) return;
  it->second.pending = false;
  if (pending_total_ > 0) --pending_total_;
  Decrement(pending_, it->second.address);
  TrimOrder();
}

// The waiting order keeps a ticket until it reaches the front; those at the front no
// longer waiting go at once, so the order stays about as long as the waiting connections.
void ConnectionQuota::TrimOrder() {
  while (!pending_order_.empty()) {
    auto front = records_.find(pending_order_.front());
    if (front != records_.end() && front->second.pending) break;
    pending_order_.pop_front();
  }
}

void ConnectionQuota::Leave(std::uint64_t ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = records_.find(ticket);
  if (it != records_.end()) Remove(it);
  TrimOrder();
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
