/*
 * Delivers the backend's push messages to phones in the same process. The core's listener wakes
 * the client registered under the message's token; that client posts a fetch to its inbox, and the
 * fetch takes the waiting messages from the core and hands them to the handler.
 */
#include "wiring/in_process_push_client.h"

#include "services/backend/backend_core.h"

namespace dustup::wiring {

std::shared_ptr<InProcessPushHub> InProcessPushHub::Attach(services::backend::BackendCore& core) {
  std::shared_ptr<InProcessPushHub> hub(new InProcessPushHub(core));
  // Weak, so the core's listener does not keep the hub alive.
  std::weak_ptr<InProcessPushHub> weak = hub;
  core.SetPushListener([weak](const services::backend::PushMessage& message) {
    if (auto live = weak.lock()) live->Wake(message.device_token);
  });
  return hub;
}

void InProcessPushHub::Join(const std::string& token, InProcessPushClient* client) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The latest client to join with a token replaces the earlier one.
  devices_[token] = client;
}

void InProcessPushHub::Leave(const std::string& token, InProcessPushClient* client) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = devices_.find(token);
  // The pointer check keeps an old client's leaving from removing a newer one that joined with the
  // same token.
  if (it != devices_.end() && it->second == client) devices_.erase(it);
}

void InProcessPushHub::Wake(const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = devices_.find(token);
  if (it != devices_.end()) it->second->Wake();
}

InProcessPushClient::InProcessPushClient(std::shared_ptr<InProcessPushHub> hub, engine::Inbox& inbox,
                                         std::string token)
    : hub_(std::move(hub)), inbox_(inbox), token_(std::move(token)) {}

InProcessPushClient::~InProcessPushClient() {
  *alive_ = false;
  hub_->Leave(token_, this);
}

void InProcessPushClient::Subscribe(TokenReceived onToken, MessageReceived onMessage) {
  on_token_ = std::move(onToken);
  on_message_ = std::move(onMessage);
  hub_->Join(token_, this);
  std::weak_ptr<bool> alive = alive_;
  inbox_.Post([this, alive] {
    auto live = alive.lock();
    if (!live || !*live || !on_token_) return;
    on_token_(token_);
    // Whatever waited for this device while the app was away arrives now.
    Fetch();
  });
}

void InProcessPushClient::Unsubscribe() {
  hub_->Leave(token_, this);
  on_token_ = nullptr;
  on_message_ = nullptr;
}

void InProcessPushClient::Wake() {
  // The task may outlive the client, so it checks this flag before touching `this`.
  std::weak_ptr<bool> alive = alive_;
  inbox_.Post([this, alive] {
    auto live = alive.lock();
    if (live && *live) Fetch();
  });
}

void InProcessPushClient::Fetch() {
  // Without a handler nothing is taken, so the messages stay with the backend.
  if (!on_message_) return;
  auto taken = hub_->core().TakePushMessages(token_);
  if (!taken.ok()) return;
  for (const services::backend::PushMessage& message : taken.value()) {
    platform::ReceivedPushMessage received;
    // Messages with no sender id are shown as coming from the game.
    received.From = message.sender_id.empty() ? "dustup" : message.sender_id;
    received.Notification = platform::PushNotification{message.subject, message.body};
    on_message_(received);
  }
}

}  // namespace dustup::wiring
