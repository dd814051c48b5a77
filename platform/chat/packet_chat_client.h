#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/chat/chat_client.h"

namespace dustup::platform {

// What every chat client shares, whatever carries its packets: the requests queued for
// the sender, the service's packets read into notifications, and the state. A transport
// derives and moves packets; everything it reports may come from any thread and waits
// for Service.
class PacketChatClient : public ChatClient {
 public:
  explicit PacketChatClient(ChatListener& listener);
  ~PacketChatClient() override;

  bool Connect(const std::string& appId, const std::string& appVersion,
               const ChatAuthenticationValues& authValues) override;
  void Service() override;
  void Disconnect() override;
  ChatState State() const override;
  bool Subscribe(const std::vector<std::string>& channels) override;
  bool Unsubscribe(const std::vector<std::string>& channels) override;
  bool PublishMessage(const std::string& channelName, const std::string& message,
                      bool forwardAsWebhook = false) override;
  bool SendPrivateMessage(const std::string& target, const std::string& message) override;
  bool SetOnlineStatus(int status, const std::string& message = {}) override;

 protected:
  // --- What a transport provides; all run on the sending thread ---
  // Starts the link; false when it cannot even begin.
  virtual bool OpenLink() = 0;
  virtual void SendPacket(const std::string& packet) = 0;
  // One turn of the link's own work (receiving), waiting at most `wait_ms`.
  virtual void PumpLink(int wait_ms) = 0;
  virtual void CloseLink() = 0;
  // Whether Service waits for the queued requests to be sent first (a link in this
  // process answers at once, which keeps a run repeatable).
  virtual bool SendsBeforeService() const { return false; }

  // --- What a transport reports, from any thread ---
  void LinkOpened();
  void PacketArrived(std::string packet);
  void LinkClosed(const std::string& why);

  // Transports call this from their destructor, before their own members go.
  void StopWorker();
  // The session key given to Connect (its text form); empty when none was.
  std::string SessionKeyText() const;

 private:
  using Notification = std::function<void(ChatListener&)>;

  bool Queue(std::string packet);
  void Notify(Notification notification);
  void SetState(ChatState state);
  void Work();
  // Sends what is queued; true when anything was sent.
  bool SendQueued();
  void Deliver(const std::string& packet);

  ChatListener& listener_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable sent_;
  std::deque<std::string> outgoing_;
  std::deque<Notification> notifications_;
  ChatState state_ = ChatState::Uninitialized;
  bool sending_ = false;
  bool flush_requested_ = false;
  bool stop_ = false;
  bool link_open_ = false;
  std::string session_key_;
  std::thread worker_;
};

}  // namespace dustup::platform
