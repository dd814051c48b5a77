#include "services/relay/relay_server.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>

#include "services/enet/listening_host.h"

namespace dustup::services::relay {
namespace {

constexpr enet_uint8 kChannel = 0;
constexpr int kGoodbyeTurns = 50;
// The data of a disconnect the relay started, so a client can tell it from a lost link.
constexpr enet_uint32 kClosedByRelay = 1;
// How often connections that never authenticated are looked for.
constexpr std::chrono::milliseconds kSweepPeriod{250};

}  // namespace

RelayServer::RelayServer(RelayCore& core, RelayServerOptions options)
    : core_(core), options_(std::move(options)) {}

RelayServer::~RelayServer() { Stop(); }

void RelayServer::Log(const std::string& line) const {
  if (options_.log) {
    options_.log(line);
  } else {
    std::cerr << line << '\n';
  }
}

bool RelayServer::Start() {
  if (host_ != nullptr) return true;
  host_ = enet::OpenListeningHost("relay server", options_.bind, options_.port, options_.max_peers, enet_ready_,
                                  [this](const std::string& line) { Log(line); });
  if (host_ == nullptr) return false;
  // Let a packet somewhat over the relay's own limit through, so the relay can answer it
  // with an error; anything far larger ENet drops by itself.
  std::size_t cap = std::max<std::size_t>(4 * core_.options().limits.max_message_bytes, 64 * 1024);
  host_->maximumPacketSize = cap;
  host_->maximumWaitingData = 4 * cap;
  ENetAddress bound{};
  port_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : options_.port;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void RelayServer::Stop() {
  if (thread_.joinable()) {
    stop_ = true;
    thread_.join();
  }
  if (enet_ready_ && host_ == nullptr) {
    enet_deinitialize();
    enet_ready_ = false;
  }
}

void RelayServer::Run() {
  ENetEvent event;
  auto next_sweep = std::chrono::steady_clock::now();
  while (!stop_) {
    if (std::chrono::steady_clock::now() >= next_sweep) {
      core_.Sweep();
      next_sweep = std::chrono::steady_clock::now() + kSweepPeriod;
    }
    Flush();
    if (enet_host_service(host_, &event, static_cast<enet_uint32>(options_.service_timeout_ms)) > 0) {
      Handle(event);
      while (enet_host_check_events(host_, &event) > 0) Handle(event);
    }
    Flush();
  }
  ShutDown();
}

void RelayServer::ShutDown() {
  Flush();
  for (auto& [peer, id] : ids_) enet_peer_disconnect_later(peer, kClosedByRelay);
  ENetEvent event;
  for (int turn = 0; turn < kGoodbyeTurns && !ids_.empty(); ++turn) {
    if (enet_host_service(host_, &event, 1) > 0) Handle(event);
  }
  for (auto& [peer, id] : ids_) {
    core_.Close(id);
    enet_peer_reset(peer);
  }
  ids_.clear();
  peers_.clear();
  enet_host_flush(host_);
  enet_host_destroy(host_);
  host_ = nullptr;
}

void RelayServer::Handle(const ENetEvent& event) {
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
      Connect(event.peer);
      break;
    case ENET_EVENT_TYPE_RECEIVE: {
      auto it = ids_.find(event.peer);
      if (it != ids_.end()) {
        std::string_view text(reinterpret_cast<const char*>(event.packet->data),
                              event.packet->dataLength);
        core_.Receive(it->second, text);
      }
      enet_packet_destroy(event.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      auto it = ids_.find(event.peer);
      if (it != ids_.end()) {
        core_.Close(it->second);
        peers_.erase(it->second);
        ids_.erase(it);
      }
      break;
    }
    case ENET_EVENT_TYPE_NONE:
      break;
  }
}

void RelayServer::Connect(ENetPeer* peer) {
  auto slot = std::make_shared<std::atomic<ConnectionId>>(0);
  PeerLink link;
  link.send = [this, slot](const std::string& text) { Queue({slot->load(), text, false}); };
  link.close = [this, slot] { Queue({slot->load(), {}, true}); };
  ConnectionId id = core_.Open(std::move(link));
  slot->store(id);
  ids_[peer] = id;
  peers_[id] = peer;
}

void RelayServer::Queue(Outgoing outgoing) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  queue_.push_back(std::move(outgoing));
}

void RelayServer::Flush() {
  std::deque<Outgoing> batch;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    batch.swap(queue_);
  }
  for (Outgoing& out : batch) {
    auto it = peers_.find(out.id);
    if (it == peers_.end()) continue;
    if (out.close) {
      enet_peer_disconnect_later(it->second, kClosedByRelay);
      continue;
    }
    ENetPacket* packet =
        enet_packet_create(out.text.data(), out.text.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(it->second, kChannel, packet) != 0) {
      enet_packet_destroy(packet);
    }
  }
  if (!batch.empty()) enet_host_flush(host_);
}

}  // namespace dustup::services::relay
