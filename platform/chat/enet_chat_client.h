#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/chat/packet_chat_client.h"
#include "protocol/sealing/sealed_channel.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace dustup::platform {

struct EnetChatOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 7780;
  int connect_timeout_ms = 5000;
};

// The chat over the network: ENet on UDP to the chat's own port, one reliable ordered
// channel, one JSON message per packet, sealed (protocol/sealing/sealed_frame.h) when the
// player was given a session key: then nothing leaves before the chat's hello. The link is driven by the client's worker (or
// by Service when the worker is off); notifications still wait for Service.
class EnetChatClient final : public PacketChatClient {
 public:
  EnetChatClient(EnetChatOptions options, ChatListener& listener);
  ~EnetChatClient() override;

 protected:
  bool OpenLink() override;
  void SendPacket(const std::string& packet) override;
  void PumpLink(int wait_ms) override;
  void CloseLink() override;

 private:
  static std::int64_t Millis();
  void Arrived(std::string packet);

  EnetChatOptions options_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  std::int64_t started_ = 0;
  std::optional<protocol::sealing::SessionKey> key_;
  std::unique_ptr<protocol::sealing::SealedChannel> channel_;
};

// Makes network chat clients for one phone.
class EnetChatClientFactory final : public ChatClientFactory {
 public:
  explicit EnetChatClientFactory(EnetChatOptions options) : options_(std::move(options)) {}
  std::unique_ptr<ChatClient> Create(ChatListener& listener) override {
    return std::make_unique<EnetChatClient>(options_, listener);
  }

 private:
  EnetChatOptions options_;
};

}  // namespace dustup::platform
