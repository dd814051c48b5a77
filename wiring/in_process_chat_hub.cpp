/*
 * Owns a chat core and routes its output to clients by connection id. Clients attach for an id,
 * and the core's callbacks come back through Deliver or Close.
 */
#include "wiring/in_process_chat_hub.h"

#include <chrono>

#include "services/chat/chat_core.h"
#include "wiring/in_process_chat_client.h"

namespace dustup::wiring {

std::shared_ptr<InProcessChatHub> InProcessChatHub::Create(services::chat::ChatOptions options,
                                                           services::chat::ChatDirectory directory,
                                                           std::function<double()> clock) {
  std::shared_ptr<InProcessChatHub> hub(new InProcessChatHub());
  // The hub owns the core, which holds these callbacks; a shared pointer in them would keep the
  // hub alive forever.
  std::weak_ptr<InProcessChatHub> weak = hub;
  hub->clock_ = std::move(clock);
  hub->core_ = std::make_unique<services::chat::ChatCore>(
      std::move(options), std::move(directory),
      [weak](services::chat::ConnectionId id, std::string packet) {
        if (auto live = weak.lock()) live->Deliver(id, std::move(packet));
      },
      [weak](services::chat::ConnectionId id) {
        if (auto live = weak.lock()) live->Close(id);
      });
  return hub;
}

InProcessChatHub::~InProcessChatHub() = default;

double InProcessChatHub::Now() const {
  if (clock_) return clock_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::uint64_t InProcessChatHub::Attach(InProcessChatClient& client) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Ids start at 1 and are not reused, because a client takes 0 to mean no link.
  const std::uint64_t id = next_id_++;
  clients_[id] = &client;
  return id;
}

void InProcessChatHub::Detach(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  clients_.erase(id);
}

// Runs inside the core's call, so it only queues: the client reads it at its Service.
void InProcessChatHub::Deliver(std::uint64_t id, std::string packet) {
  // Held during the hand-over, so a client cannot detach and be destroyed midway.
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(id);
  if (it != clients_.end()) it->second->PacketArrived(std::move(packet));
}

void InProcessChatHub::Close(std::uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  InProcessChatClient* client = it->second;
  clients_.erase(it);
  // With the id at zero, the client's own CloseLink returns early and does not report the closing
  // to the core again.
  client->id_ = 0;
  client->LinkClosed("the chat service closed the connection");
}

}  // namespace dustup::wiring
