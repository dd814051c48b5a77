#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/chat/chat_client.h"
#include "platform/chat/packet_chat_client.h"
#include "services/chat/chat_options.h"

namespace dustup::services::chat {
class ChatCore;
}

namespace dustup::wiring {

class InProcessChatHub;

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

// One chat core in this process and the clients connected to it, by connection id.
class InProcessChatHub : public std::enable_shared_from_this<InProcessChatHub> {
 public:
  // `clock` gives the seconds the core's rate bounds are measured in; none: a steady clock.
  static std::shared_ptr<InProcessChatHub> Create(services::chat::ChatOptions options,
                                                  services::chat::ChatDirectory directory,
                                                  std::function<double()> clock = {});
  ~InProcessChatHub();

  services::chat::ChatCore& core() { return *core_; }
  double Now() const;

 private:
  friend class InProcessChatClient;
  InProcessChatHub() = default;
  std::uint64_t Attach(InProcessChatClient& client);
  void Detach(std::uint64_t id);
  void Deliver(std::uint64_t id, std::string packet);
  void Close(std::uint64_t id);

  std::unique_ptr<services::chat::ChatCore> core_;
  std::function<double()> clock_;
  std::mutex mutex_;
  std::map<std::uint64_t, InProcessChatClient*> clients_;
  std::uint64_t next_id_ = 1;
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
