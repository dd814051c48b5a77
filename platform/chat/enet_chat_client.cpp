#include "platform/chat/enet_chat_client.h"

#include <enet/enet.h>

#include <chrono>

#include "protocol/chat/chat_wire.h"

namespace dustup::platform {
namespace {

constexpr enet_uint8 kChannel = 0;
constexpr int kGoodbyeTurns = 25;

}  // namespace

EnetChatClient::EnetChatClient(EnetChatOptions options, ChatListener& listener)
    : PacketChatClient(listener), options_(std::move(options)) {
  enet_initialize();
}

EnetChatClient::~EnetChatClient() {
  // The worker stops first, so that it cannot use the host while CloseLink destroys it.
  StopWorker();
  CloseLink();
  enet_deinitialize();
}

std::int64_t EnetChatClient::Millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool EnetChatClient::OpenLink() {
  channel_.reset();
  key_.reset();
  if (const std::string text = SessionKeyText(); !text.empty()) {
    key_ = protocol::sealing::ReadSessionKey(text);
    if (!key_) return false;
  }
  ENetAddress address{};
  host_ = enet_host_create(nullptr, 1, 1, 0, 0);
  if (host_ == nullptr || enet_address_set_host(&address, options_.host.c_str()) != 0) {
    CloseLink();
    return false;
  }
  host_->maximumPacketSize = protocol::chat::Limits::kMaxServerPacketBytes;
  address.port = options_.port;
  peer_ = enet_host_connect(host_, &address, 1, 0);
  if (peer_ == nullptr) {
    CloseLink();
    return false;
  }
  started_ = Millis();
  connected_ = false;
  return true;
}

void EnetChatClient::SendPacket(const std::string& plain) {
  if (peer_ == nullptr || !connected_ || (key_ && channel_ == nullptr)) return;
  const std::string text = channel_ != nullptr ? channel_->Seal(plain) : plain;
  ENetPacket* packet = enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet != nullptr && enet_peer_send(peer_, kChannel, packet) != 0) enet_packet_destroy(packet);
  enet_host_flush(host_);
}

void EnetChatClient::PumpLink(int wait_ms) {
  if (host_ == nullptr) return;
  ENetEvent event;
  int got = enet_host_service(host_, &event, static_cast<enet_uint32>(wait_ms));
  while (got > 0) {
    if (event.type == ENET_EVENT_TYPE_CONNECT) {
      connected_ = true;
      started_ = Millis();
      if (!key_) LinkOpened();
    } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
      std::string text(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
      enet_packet_destroy(event.packet);
      Arrived(std::move(text));
    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
      const bool was_connected = connected_;
      peer_ = nullptr;
      connected_ = false;
      LinkClosed(was_connected ? "the chat connection was closed" : "the chat service cannot be reached");
      return;
    }
    got = host_ == nullptr ? 0 : enet_host_check_events(host_, &event);
  }
  const bool waiting_for_hello = connected_ && key_ && channel_ == nullptr;
  if ((!connected_ || waiting_for_hello) && peer_ != nullptr && Millis() - started_ > options_.connect_timeout_ms) {
    enet_peer_reset(peer_);
    peer_ = nullptr;
    connected_ = false;
    LinkClosed(waiting_for_hello ? "the chat service does not seal its traffic; the token is not sent in clear"
                                 : "the chat service cannot be reached");
  }
}

void EnetChatClient::Arrived(std::string packet) {
  namespace sealing = protocol::sealing;
  if (!key_) return PacketArrived(std::move(packet));
  if (channel_ == nullptr) {
    if (std::optional<sealing::Salt> salt = sealing::ReadHello(packet)) {
      channel_ = std::make_unique<sealing::SealedChannel>(sealing::SealedChannel::Side::Phone, sealing::Service::Chat,
                                                          *key_, *salt);
      LinkOpened();
      return;
    }
    // Before the hello the chat can only be turning us away, which it says in clear;
    // nothing else is believed.
    std::optional<protocol::chat::ServerMessage> message = protocol::chat::ReadServerMessage(packet, nullptr);
    if (message && message->op == protocol::chat::op::kRefused) PacketArrived(std::move(packet));
    return;
  }
  std::string plain;
  // A packet that does not open is not the chat's: it is dropped unread.
  if (channel_->Open(packet, plain) != sealing::SealedChannel::Opened::Ok) return;
  PacketArrived(std::move(plain));
}

void EnetChatClient::CloseLink() {
  if (host_ == nullptr) return;
  if (peer_ != nullptr && connected_) {
    enet_peer_disconnect(peer_, 0);
    ENetEvent event;
    for (int turn = 0; turn < kGoodbyeTurns; ++turn) {
      if (enet_host_service(host_, &event, 2) <= 0) continue;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
    }
  }
  if (peer_ != nullptr) enet_peer_reset(peer_);
  enet_host_destroy(host_);
  host_ = nullptr;
  peer_ = nullptr;
  connected_ = false;
  channel_.reset();
}

}  // namespace dustup::platform
