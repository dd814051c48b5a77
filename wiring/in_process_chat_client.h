#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/chat/chat_client.h"
#include "platform/chat/packet_chat_client.h"
#include "wiring/in_process_chat_hub.h"

namespace dustup::wiring {

// A chat client for a chat core in this process: its worker hands each packet to the
// core, and the core's answers wait for Service like a network client's.
class InProcessChatClient final : public platform::PacketChatClient {
 public:
  InProcessChatClient(std::shared_ptr<InProcessChatHub> hub, platform::ChatListener& listener);
  ~InProcessChatClient() override;

  // Sends a raw packet as if from a misbehaving client (for the tests of the service's
  // bounds); it goes through the same worker as every request.
  void SendRawForTest(const std::string& packet);

 protected:
  bool OpenLink() override;
  void SendPacket(const std::string& packet) override;
  void PumpLink(int) override {}
  void CloseLink() override;
  bool SendsBeforeService() const override { return true; }

 private:
  friend class InProcessChatHub;
  std::shared_ptr<InProcessChatHub> hub_;
  std::atomic<std::uint64_t> id_{0};
};

// The per-phone factory of the embedded default.
class InProcessChatClientFactory final : public platform::ChatClientFactory {
 public:
  explicit InProcessChatClientFactory(std::shared_ptr<InProcessChatHub> hub) : hub_(std::move(hub)) {}
  std::unique_ptr<platform::ChatClient> Create(platform::ChatListener& listener) override {
    return std::make_unique<InProcessChatClient>(hub_, listener);
  }

 private:
  std::shared_ptr<InProcessChatHub> hub_;
};

}  // namespace dustup::wiring
