/*
 * Carries chat packets between one client and the chat core by direct calls, using a connection id
 * from the hub that is zero while no link is open.
 */
#include "wiring/in_process_chat_client.h"

#include "services/chat/chat_core.h"

namespace dustup::wiring {

InProcessChatClient::InProcessChatClient(std::shared_ptr<InProcessChatHub> hub, platform::ChatListener& listener)
    : PacketChatClient(listener), hub_(std::move(hub)) {}

InProcessChatClient::~InProcessChatClient() {
  StopWorker();
  CloseLink();
}

bool InProcessChatClient::OpenLink() {
  id_ = hub_->Attach(*this);
  hub_->core().Open(id_);
  LinkOpened();
  return true;
}

void InProcessChatClient::SendPacket(const std::string& packet) {
  if (const std::uint64_t id = id_.load(); id != 0) hub_->core().Receive(id, packet, hub_->Now());
}

// The exchange lets only one caller see the id, so closing twice, or after the hub closed the
// link, does nothing.
void InProcessChatClient::CloseLink() {
  const std::uint64_t id = id_.exchange(0);
  if (id == 0) return;
  hub_->Detach(id);
  hub_->core().Closed(id);
}

void InProcessChatClient::SendRawForTest(const std::string& packet) {
  // Straight to the core from the caller's thread: the worker may be idle.
  SendPacket(packet);
}

}  // namespace dustup::wiring
