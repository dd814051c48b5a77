#include "platform/chat/packet_chat_client.h"

#include "protocol/chat/chat_wire.h"

namespace dustup::platform {

namespace wire = protocol::chat;

namespace {
// Bounds the worker's sleep: arriving packets do not signal wake_, so an idle worker still has to
// pump the link about every 2 ms.
constexpr int kWorkerTurnMs = 2;
}  // namespace

PacketChatClient::PacketChatClient(ChatListener& listener) : listener_(listener) {}

PacketChatClient::~PacketChatClient() { StopWorker(); }

void PacketChatClient::StopWorker() {
  {
    // Set under the mutex so the worker cannot miss the flag between testing its condition and
    // falling asleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::string PacketChatClient::SessionKeyText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return session_key_;
}

ChatState PacketChatClient::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

void PacketChatClient::SetState(ChatState state) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unchanged state is not reported, so the listener hears of each transition once.
    if (state_ == state) return;
    state_ = state;
  }
  Notify([state](ChatListener& l) { l.OnChatStateChange(state); });
}

void PacketChatClient::Notify(Notification notification) {
  std::lock_guard<std::mutex> lock(mutex_);
  notifications_.push_back(std::move(notification));
}

bool PacketChatClient::Connect(const std::string& appId, const std::string& appVersion,
                               const ChatAuthenticationValues& authValues) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (worker_.joinable() || link_open_) return false;
    // The hello goes first, before any request the game queues after connecting.
    outgoing_.push_back(wire::Hello(authValues.UserId, authValues.Token, appId, appVersion));
    session_key_ = authValues.SessionKey;
  }
  SetState(ChatState::ConnectingToFrontEnd);
  if (UseBackgroundSendReceiveThread) {
    worker_ = std::thread([this] { Work(); });
    return true;
  }
  if (!OpenLink()) {
    LinkClosed("the chat service cannot be reached");
    return false;
  }
  return true;
}

void PacketChatClient::Work() {
  if (!OpenLink()) {
    LinkClosed("the chat service cannot be reached");
    return;
  }
  for (;;) {
    bool send = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (stop_) break;
      // A link in this process sends when Service asks, so the phones' turns decide the
      // order their messages reach the service in, run after run: a turn that wakes
      // without being asked sends nothing.
      auto ready = [this] { return link_open_ && (SendsBeforeService() ? flush_requested_ : !outgoing_.empty()); };
      if (!ready()) {
        wake_.wait_for(lock, std::chrono::milliseconds(kWorkerTurnMs), [&] { return stop_ || ready(); });
      }
      if (stop_) break;
      send = ready();
    }
    if (send) SendQueued();
    // No wait here: the worker has already slept on wake_, where a new request can rouse it.
    PumpLink(0);
  }
  CloseLink();
}

bool PacketChatClient::SendQueued() {
  std::deque<std::string> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!link_open_) return false;
    // The batch is taken out so that SendPacket runs without the mutex; a transport may then
    // report arrivals or a closed link from inside it without deadlock.
    batch.swap(outgoing_);
    sending_ = !batch.empty();
  }
  for (const std::string& packet : batch) SendPacket(packet);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sending_ = false;
    // Packets queued while the batch was going out keep the request standing: if B is queued while
    // A is sent, the next turn sends B before a waiting Service is released.
    if (outgoing_.empty()) flush_requested_ = false;
  }
  sent_.notify_all();
  return !batch.empty();
}

bool PacketChatClient::Queue(std::string packet) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Requests made before the welcome are refused, not held. The hello gets past this test
    // because Connect pushes it directly.
    if (state_ != ChatState::ConnectedToFrontEnd) return false;
    outgoing_.push_back(std::move(packet));
  }
  wake_.notify_all();
  return true;
}

void PacketChatClient::Service() {
  if (!UseBackgroundSendReceiveThread) {
    SendQueued();
    PumpLink(0);
  } else if (SendsBeforeService()) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!outgoing_.empty()) {
      flush_requested_ = true;
      wake_.notify_all();
      // The wait releases the mutex so the worker can take the queue. While the link is still
      // opening the hello is already queued, so Service blocks here until it is sent or the link
      // closes.
      sent_.wait(lock, [this] { return stop_ || state_ == ChatState::Disconnected || !flush_requested_; });
    }
  }
  std::deque<Notification> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Listener calls run outside the mutex, so a listener may send requests from them;
    // notifications added meanwhile wait for the next Service.
    batch.swap(notifications_);
  }
  for (Notification& notification : batch) notification(listener_);
}

void PacketChatClient::Disconnect() {
  // The worker is joined first, so nothing else drives the link while the shared state is reset. A
  // worker that leaves its loop closes the link on its own thread; without one it is closed here.
  StopWorker();
  if (!UseBackgroundSendReceiveThread) CloseLink();
  bool was_connected;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared so that a later Connect can start a worker that does not stop at once.
    stop_ = false;
    link_open_ = false;
    outgoing_.clear();
    // Also true while connecting or authenticating, so an attempt given up early still ends in
    // OnDisconnected.
    was_connected = state_ != ChatState::Disconnected && state_ != ChatState::Uninitialized;
  }
  // A link that has already closed has told the listener so.
  if (!was_connected) return;
  SetState(ChatState::Disconnected);
  Notify([](ChatListener& l) { l.OnDisconnected(); });
}

// As with the other requests below, true means queued for sending, not accepted by the service.
bool PacketChatClient::Subscribe(const std::vector<std::string>& channels) { return Queue(wire::Subscribe(channels)); }

bool PacketChatClient::Unsubscribe(const std::vector<std::string>& channels) {
  return Queue(wire::Unsubscribe(channels));
}

bool PacketChatClient::PublishMessage(const std::string& channelName, const std::string& message, bool) {
  return Queue(wire::Publish(channelName, message));
}

bool PacketChatClient::SendPrivateMessage(const std::string& target, const std::string& message) {
  return Queue(wire::PrivateTo(target, message));
}

bool PacketChatClient::SetOnlineStatus(int status, const std::string& message) {
  return Queue(wire::Status(status, message));
}

void PacketChatClient::LinkOpened() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    link_open_ = true;
  }
  // Wakes the worker for the hello, which could not be sent while link_open_ was false.
  wake_.notify_all();
  SetState(ChatState::Authenticating);
}

void PacketChatClient::LinkClosed(const std::string& why) {
  bool was_open;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    was_open = state_ != ChatState::Disconnected;
    link_open_ = false;
    // Nothing more will be sent: a Service waiting for the sender stops waiting.
    flush_requested_ = false;
    outgoing_.clear();
  }
  sent_.notify_all();
  // A repeated report, or one after Disconnect, stays silent.
  if (!was_open) return;
  Notify([why](ChatListener& l) { l.DebugReturn(DebugLevel::Warning, why); });
  SetState(ChatState::Disconnected);
  Notify([](ChatListener& l) { l.OnDisconnected(); });
}

void PacketChatClient::PacketArrived(std::string packet) { Deliver(packet); }

void PacketChatClient::Deliver(const std::string& packet) {
  std::string problem;
  std::optional<wire::ServerMessage> parsed = wire::ReadServerMessage(packet, &problem);
  if (!parsed) {
    Notify([problem](ChatListener& l) { l.DebugReturn(DebugLevel::Warning, "dropped a chat packet: " + problem); });
    return;
  }
  // The parsed message is captured by value below, since the calls run after this method has
  // returned.
  wire::ServerMessage m = std::move(*parsed);
  if (m.op == wire::op::kWelcome) {
    // The state changes at once, so requests are accepted even before Service has delivered
    // OnConnected.
    SetState(ChatState::ConnectedToFrontEnd);
    Notify([](ChatListener& l) { l.OnConnected(); });
  } else if (m.op == wire::op::kRefused) {
    // A refusal is only reported; the state stays as it was until the link closes.
    Notify([m](ChatListener& l) {
      l.DebugReturn(DebugLevel::Error, "the chat refused us (" + std::to_string(m.code) + "): " + m.reason);
    });
  } else if (m.op == wire::op::kSubscribed) {
    Notify([m](ChatListener& l) { l.OnSubscribed(m.channels, m.results); });
  } else if (m.op == wire::op::kUnsubscribed) {
    Notify([m](ChatListener& l) { l.OnUnsubscribed(m.channels); });
  } else if (m.op == wire::op::kMessages) {
    Notify([m](ChatListener& l) { l.OnGetMessages(m.channel, m.senders, m.messages); });
  } else if (m.op == wire::op::kPrivate) {
    Notify([m](ChatListener& l) { l.OnPrivateMessage(m.sender, m.message, m.channel); });
  } else if (m.op == wire::op::kStatus) {
    Notify([m](ChatListener& l) { l.OnStatusUpdate(m.user, m.status, m.gotMessage, m.message); });
  }
}

}  // namespace dustup::platform
