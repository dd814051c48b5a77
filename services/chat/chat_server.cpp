#include "services/chat/chat_server.h"

#include <enet/enet.h>

#include <chrono>
#include <iostream>

#include "protocol/sealing/sealed_frame.h"
#include "services/enet/listening_host.h"

namespace dustup::services::chat {
namespace {

constexpr enet_uint8 kChannel = 0;
constexpr int kGoodbyeTurns = 50;
// The data of a disconnect the chat started, so a client can tell it from a lost link.
constexpr enet_uint32 kClosedByChat = 1;
// A connection whose packets do not open is told so in the log a few times, no more.
constexpr int kUnopenedLinesPerConnection = 3;

// The token an admission carries: the hello's.
std::optional<std::string> HelloToken(std::string_view plain) {
  std::optional<protocol::chat::ClientMessage> message = protocol::chat::ReadClientMessage(plain, nullptr);
  if (!message || message->op != protocol::chat::op::kHello) return std::nullopt;
  return message->token;
}

}  // namespace

// The options are copied into options_ before the parameter is moved on, so Log keeps its
// callback.
ChatServer::ChatServer(ChatOptions options, ChatDirectory directory, ChatServerOptions server)
    : options_(options), server_(std::move(server)) {
  core_ = std::make_unique<ChatCore>(
      std::move(options), std::move(directory),
      [this](ConnectionId id, std::string packet) { Queue({id, std::move(packet), false}); },
      [this](ConnectionId id) { Queue({id, {}, true}); });
}

ChatServer::~ChatServer() { Stop(); }

double ChatServer::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ChatServer::Log(const std::string& line) const {
  if (options_.log) {
    options_.log(line);
  } else {
    std::cerr << line << '\n';
  }
}

bool ChatServer::Start() {
  if (host_ != nullptr) return true;
  host_ = enet::OpenListeningHost("chat server", server_.bind, server_.port, server_.max_peers, enet_ready_,
                                  [this](const std::string& line) { Log(line); });
  if (host_ == nullptr) return false;
  // A packet somewhat over the bound still arrives, so the core can cut its sender off
  // with a reason; anything far larger ENet drops by itself.
  host_->maximumPacketSize = 4 * protocol::chat::Limits::kMaxPacketBytes + protocol::sealing::kMaxOverheadBytes;
  host_->maximumWaitingData = 64 * protocol::chat::Limits::kMaxPacketBytes;
  ENetAddress bound{};
  port_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : server_.port;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void ChatServer::Stop() {
  if (thread_.joinable()) {
    stop_ = true;
    thread_.join();
  }
  // Also covers a Start that brought the library up but could not open the host.
  if (enet_ready_ && host_ == nullptr) {
    enet_deinitialize();
    enet_ready_ = false;
  }
}

void ChatServer::Run() {
  ENetEvent event;
  double next_expiry = 0.0;
  while (!stop_) {
    // A connection that never says hello is let go, a few times a second at most.
    if (const double now = Now(); now >= next_expiry) {
      core_->ExpireSilent(now);
      next_expiry = now + 0.1;
    }
    Flush();
    if (enet_host_service(host_, &event, static_cast<enet_uint32>(server_.service_timeout_ms)) > 0) {
      Handle(event);
      while (enet_host_check_events(host_, &event) > 0) Handle(event);
    }
    Flush();
  }
  ShutDown();
}

void ChatServer::ShutDown() {
  Flush();
  for (auto& [peer, id] : ids_) enet_peer_disconnect_later(peer, kClosedByChat);
  ENetEvent event;
  for (int turn = 0; turn < kGoodbyeTurns && !ids_.empty(); ++turn) {
    if (enet_host_service(host_, &event, 1) > 0) Handle(event);
  }
  for (auto& [peer, id] : ids_) {
    core_->Closed(id);
    enet_peer_reset(peer);
  }
  ids_.clear();
  peers_.clear();
  seals_.clear();
  enet_host_flush(host_);
  enet_host_destroy(host_);
  host_ = nullptr;
}

void ChatServer::Handle(const ENetEvent& event) {
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      const ConnectionId id = next_id_++;
      ids_[event.peer] = id;
      peers_[id] = event.peer;
      char address[32] = {};
      enet_address_get_host_ip(&event.peer->address, address, sizeof address);
      if (server_.keyring.Seals()) {
        auto seal = std::make_unique<enet::SealedPeer>(protocol::sealing::Service::Chat, server_.keyring);
        const std::string hello = seal->Hello();
        ENetPacket* packet = enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet != nullptr && enet_peer_send(event.peer, kChannel, packet) != 0) enet_packet_destroy(packet);
        seals_[id].peer = std::move(seal);
      }
      core_->Open(id, address, Now());
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      auto it = ids_.find(event.peer);
      if (it != ids_.end()) {
        Receive(event.peer, it->second,
                std::string_view(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength));
      }
      enet_packet_destroy(event.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      auto it = ids_.find(event.peer);
      if (it != ids_.end()) {
        core_->Closed(it->second);
        peers_.erase(it->second);
        seals_.erase(it->second);
        ids_.erase(it);
      }
      break;
    }
    case ENET_EVENT_TYPE_NONE:
      break;
  }
}

void ChatServer::Receive(ENetPeer* peer, ConnectionId id, std::string_view packet) {
  auto seal = seals_.find(id);
  if (seal == seals_.end()) {
    core_->Receive(id, packet, Now());
    return;
  }
  std::string plain;
  if (const char* why = seal->second.peer->Open(packet, plain, HelloToken)) {
    // Never handled: a forged, tampered, replayed or foreign packet says nothing to the core.
    ++seal_refusals_;
    const int streak = ++seal->second.unopened_streak;
    if (streak <= kUnopenedLinesPerConnection) {
      Log("chat server: dropped a packet of connection " + std::to_string(id) + " that did not open: " + why);
    }
    if (streak == server_.max_unopened_streak) enet_peer_disconnect_later(peer, kClosedByChat);
    return;
  }
  seal->second.unopened_streak = 0;
  core_->Receive(id, plain, Now());
}

void ChatServer::Send(ENetPeer* peer, ConnectionId id, const std::string& text) {
  auto seal = seals_.find(id);
  // Sealed once the phone has shown it holds the key; before that only a refusal goes out.
  const std::string sealed =
      seal != seals_.end() && seal->second.peer->Keyed() ? seal->second.peer->Seal(text) : std::string();
  const std::string& wire_text = sealed.empty() ? text : sealed;
  ENetPacket* packet = enet_packet_create(wire_text.data(), wire_text.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet != nullptr && enet_peer_send(peer, kChannel, packet) != 0) enet_packet_destroy(packet);
}

void ChatServer::Queue(Outgoing outgoing) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  queue_.push_back(std::move(outgoing));
}

void ChatServer::Flush() {
  std::deque<Outgoing> batch;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    batch.swap(queue_);
  }
  for (Outgoing& out : batch) {
    auto it = peers_.find(out.id);
    if (it == peers_.end()) continue;
    if (out.close) {
      enet_peer_disconnect_later(it->second, kClosedByChat);
      continue;
    }
    Send(it->second, out.id, out.text);
  }
  if (!batch.empty()) enet_host_flush(host_);
}

}  // namespace dustup::services::chat
