#include "app/dustup/remote_push_client.h"

namespace dustup::app {

namespace {

// How often the timer looks whether the phone has logged in or a question is due.
constexpr std::chrono::milliseconds kGlance{100};

}  // namespace

RemotePushClient::RemotePushClient(std::shared_ptr<platform::HttpBackendClient> backend, engine::Inbox& inbox,
                                   std::string token, std::chrono::milliseconds period)
    : backend_(std::move(backend)), inbox_(inbox), token_(std::move(token)), period_(period) {
  watcher_ = std::thread([this] { Watch(); });
}

RemotePushClient::~RemotePushClient() {
  *alive_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void RemotePushClient::Subscribe(TokenReceived onToken, MessageReceived onMessage) {
  on_token_ = std::move(onToken);
  on_message_ = std::move(onMessage);
  subscribed_ = true;
  std::weak_ptr<bool> alive = alive_;
  inbox_.Post([this, alive] {
    const auto live = alive.lock();
    if (!live || !*live || !on_token_) return;
    on_token_(token_);
    Release();
  });
  wake_.notify_all();
}

void RemotePushClient::Unsubscribe() {
  subscribed_ = false;
  on_token_ = nullptr;
  on_message_ = nullptr;
}

void RemotePushClient::Watch() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point due = Clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    wake_.wait_for(lock, kGlance);
    if (stop_) break;
    if (!subscribed_ || asking_ || !backend_->IsLoggedIn() || Clock::now() < due) continue;
    due = Clock::now() + period_;
    asking_ = true;
    lock.unlock();
    Ask();
    lock.lock();
  }
}

void RemotePushClient::Ask() {
  std::weak_ptr<bool> alive = alive_;
  backend_->TakePushMessages(
      token_,
      [this, alive](const protocol::backend::http::TakePushMessagesResponse& answer) {
        const auto live = alive.lock();
        if (!live || !*live) return;
        asking_ = false;
        Hand(answer);
      },
      // A failed question loses nothing: the messages wait on the server for the next.
      [this, alive](const platform::BackendError&) {
        const auto live = alive.lock();
        if (live && *live) asking_ = false;
      });
}

void RemotePushClient::Hand(const protocol::backend::http::TakePushMessagesResponse& answer) {
  for (const auto& entry : answer.Messages) {
    platform::ReceivedPushMessage message;
    message.From = entry.From.empty() ? "dustup" : entry.From;
    message.Notification = platform::PushNotification{entry.Subject, entry.Body};
    held_.push_back(std::move(message));
  }
  Release();
}

// The server has handed these over for good: when nobody listens (the menu is being
// rebuilt), they wait for the next subscriber instead of being dropped.
void RemotePushClient::Release() {
  while (on_message_ && !held_.empty()) {
    const platform::ReceivedPushMessage message = std::move(held_.front());
    held_.pop_front();
    on_message_(message);
  }
}

}  // namespace dustup::app
