#include "services/relay/relay_server.h"

#include <enet/enet.h>

#include <algorithm>
#include <iostream>

#include "protocol/sealing/sealed_frame.h"
#include "services/enet/shared_port_hosts.h"
#include "services/relay/relay_worker.h"

namespace dustup::services::relay {
namespace {

// ENet's own ceiling on the peers of one host.
constexpr std::size_t kMaxSlotsPerHost = 4095;
// Slots beyond a host's share kept for telling phones past the limit that it is full.
constexpr std::size_t kRefusalSlots = 256;

ConnectionQuota::Limits QuotaLimits(const RelayServerOptions& options, const RelayNetworkOptions& network) {
  return {options.max_peers, network.pending_per_address, network.peers_per_endpoint, network.pending_in_all};
}

int WorkerCount(const RelayNetworkOptions& network) { return std::max(1, network.workers); }

}  // namespace

RelayServer::RelayServer(RelayCore& core, RelayServerOptions options, RelayNetworkOptions network)
    : core_(core),
      options_(std::move(options)),
      network_(network),
      quota_(QuotaLimits(options_, network_)) {
  network_.workers = WorkerCount(network_);
  // A host's share never needs to be larger than the whole, nor than ENet's ceiling.
  network_.peers_per_worker = std::min({network_.peers_per_worker, options_.max_peers,
                                        kMaxSlotsPerHost - 1});
}

RelayServer::~RelayServer() { Stop(); }

void RelayServer::Log(const std::string& line) const {
  if (options_.log) {
    options_.log(line);
  } else {
    std::cerr << line << '\n';
  }
}

void RelayServer::ReportBuffers(const std::vector<ENetHost*>& hosts) const {
  if (hosts.empty()) return;
  enet::SocketBuffers got = enet::BuffersOf(hosts.front());
  if (got.receive < network_.receive_buffer_bytes || got.send < network_.send_buffer_bytes) {
    Log("relay server: the socket buffers are " + std::to_string(got.receive / 1024) + " KiB in and " +
        std::to_string(got.send / 1024) + " KiB out, less than the " +
        std::to_string(network_.receive_buffer_bytes / 1024) + " and " +
        std::to_string(network_.send_buffer_bytes / 1024) +
        " KiB asked for (raise net.core.rmem_max and net.core.wmem_max)");
  }
}

bool RelayServer::Start() {
  if (!workers_.empty()) return true;
  enet::SharedPortSettings settings;
  settings.bind = options_.bind;
  settings.port = options_.port;
  settings.hosts = network_.workers;
  settings.peers_per_host = std::min(kMaxSlotsPerHost, network_.peers_per_worker + kRefusalSlots);
  settings.receive_buffer_bytes = network_.receive_buffer_bytes;
  settings.send_buffer_bytes = network_.send_buffer_bytes;
  std::vector<ENetHost*> hosts =
      enet::OpenSharedPortHosts("relay server", settings, enet_ready_, [this](const std::string& line) { Log(line); });
  if (hosts.empty()) return false;
  ReportBuffers(hosts);
  port_ = hosts.front()->address.port;
  // Let a packet somewhat over the relay's own limit through, so the relay can answer it
  // with an error; anything far larger ENet drops by itself.
  // Never below what the core may send in one packet, so the two caps cannot drift apart.
  const std::size_t cap = std::max({4 * core_.options().limits.max_message_bytes, std::size_t{64 * 1024},
                                    core_.options().limits.max_packet_bytes}) +
                          protocol::sealing::kMaxOverheadBytes;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    hosts[i]->maximumPacketSize = cap;
    hosts[i]->maximumWaitingData = 4 * cap;
    RelayWorker::Settings worker;
    worker.network = network_;
    worker.service_timeout_ms = options_.service_timeout_ms;
    worker.sweeps = i == 0;
    worker.thread_name = "relay-host-" + std::to_string(i + 1);
    worker.log = options_.log;
    worker.keyring = options_.keyring.Seals() ? &options_.keyring : nullptr;
    workers_.push_back(std::make_unique<RelayWorker>(core_, quota_, hosts[i], std::move(worker)));
  }
  for (auto& worker : workers_) worker->Start();
  return true;
}

std::vector<std::size_t> RelayServer::ConnectionsPerHost() const {
  std::vector<std::size_t> counts;
  for (const auto& worker : workers_) counts.push_back(worker->Peers());
  return counts;
}

std::uint64_t RelayServer::SealRefusals() const {
  std::uint64_t total = 0;
  for (const auto& worker : workers_) total += worker->SealRefusals();
  return total;
}

void RelayServer::Stop() {
  for (auto& worker : workers_) worker->RequestStop();
  for (auto& worker : workers_) worker->Join();
  workers_.clear();
  if (enet_ready_) {
    enet_deinitialize();
    enet_ready_ = false;
  }
}

}  // namespace dustup::services::relay
