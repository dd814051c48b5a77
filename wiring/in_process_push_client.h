#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/engine/inbox.h"
#include "platform/push/push_client.h"

namespace dustup::services::backend {
class BackendCore;
}

namespace dustup::wiring {

class InProcessPushClient;

// The push channel of an embedded backend: it hears of every message the backend
// commits and wakes the device it is for. One per backend core (the core has one
// listener).
class InProcessPushHub : public std::enable_shared_from_this<InProcessPushHub> {
 public:
  static std::shared_ptr<InProcessPushHub> Attach(services::backend::BackendCore& core);

  services::backend::BackendCore& core() { return core_; }

 private:
  friend class InProcessPushClient;
  explicit InProcessPushHub(services::backend::BackendCore& core) : core_(core) {}
  void Join(const std::string& token, InProcessPushClient* client);
  void Leave(const std::string& token, InProcessPushClient* client);
  void Wake(const std::string& token);

  services::backend::BackendCore& core_;
  std::mutex mutex_;
  std::map<std::string, InProcessPushClient*> devices_;
};

// One phone's push client against the embedded backend. Its token names this app
// install; messages for it are taken from the backend when they are committed.
class InProcessPushClient final : public platform::PushClient {
 public:
  InProcessPushClient(std::shared_ptr<InProcessPushHub> hub, engine::Inbox& inbox, std::string token);
  ~InProcessPushClient() override;

  void Subscribe(TokenReceived onToken, MessageReceived onMessage) override;
  void Unsubscribe() override;
  const std::string& Token() const { return token_; }

 private:
  friend class InProcessPushHub;
  // Posts a fetch to the phone's main loop.
  void Wake();
  void Fetch();

  std::shared_ptr<InProcessPushHub> hub_;
  engine::Inbox& inbox_;
  std::string token_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TokenReceived on_token_;
  MessageReceived on_message_;
};

}  // namespace dustup::wiring
