#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/backend_client/http_backend_client.h"
#include "platform/engine/inbox.h"
#include "platform/push/push_client.h"

namespace dustup::app {

// The push client of a phone on a dustup-server. No push service can wake a desktop
// phone, so it asks the server for its device's messages as soon as the phone has logged
// in, and again every `period`. The token names this app install; what arrives is handed
// to the game on the main loop like any push.
class RemotePushClient final : public platform::PushClient {
 public:
  // A push is a notice, not a duel's message: a few seconds late is fine, and every ask
  // holds one of the server's HTTP threads for a moment.
  static constexpr std::chrono::milliseconds kDefaultPeriod{5000};

  RemotePushClient(std::shared_ptr<platform::HttpBackendClient> backend, engine::Inbox& inbox,
                   std::string token, std::chrono::milliseconds period = kDefaultPeriod);
  ~RemotePushClient() override;
  RemotePushClient(const RemotePushClient&) = delete;
  RemotePushClient& operator=(const RemotePushClient&) = delete;

  void Subscribe(TokenReceived onToken, MessageReceived onMessage) override;
  void Unsubscribe() override;

 private:
  // The timer's own thread: one question at a time, none before the login.
  void Watch();
  void Ask();
  void Hand(const protocol::backend::http::TakePushMessagesResponse& answer);
  void Release();

  std::shared_ptr<platform::HttpBackendClient> backend_;
  engine::Inbox& inbox_;
  std::string token_;
  std::chrono::milliseconds period_;
  // Read on the main loop by the answers, which may come after this client is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TokenReceived on_token_;
  MessageReceived on_message_;
  std::deque<platform::ReceivedPushMessage> held_;
  std::atomic<bool> subscribed_{false};
  std::atomic<bool> asking_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread watcher_;
};

}  // namespace dustup::app
