/*
 * Wraps the network chat client so that losing the chat yields one readable sentence for the
 * player. Calls from the game go straight down to the inner client, and its notifications come
 * back up through the wrapper before reaching the game's listener. On the way the wrapper notes
 * whether a connection was ever made, the latest error text and whether the game asked to leave.
 * When a disconnect arrives, those three decide which notice is given, if any.
 */
#include "app/dustup/remote_chat.h"

namespace dustup::app {

namespace {

constexpr const char* kWithoutChat = "; the game goes on without the chat";

// Stands between the network client and the game's component: it hears every
// notification first, on the same main-loop call, and hands it on.
class WatchedChatClient final : public platform::ChatClient, private platform::ChatListener {
 public:
  // The inner client receives this object as its listener while it is still being built. That
  // works because `inner_` is declared last, so the fields the notifications use are already
  // initialised.
  WatchedChatClient(const platform::EnetChatOptions& options, platform::ChatListener& game,
                    RemoteChatClientFactory::Notice notice)
      : game_(game),
        notice_(std::move(notice)),
        where_(options.host + ":" + std::to_string(options.port)),
        inner_(std::make_unique<platform::EnetChatClient>(options, static_cast<platform::ChatListener&>(*this))) {}

  bool Connect(const std::string& appId, const std::string& appVersion,
               const platform::ChatAuthenticationValues& authValues) override {
    // The game sets these two fields on the wrapper, and the inner client has its own copies, so
    // they must be carried over before it connects.
    inner_->ChatRegion = ChatRegion;
    inner_->UseBackgroundSendReceiveThread = UseBackgroundSendReceiveThread;
    return inner_->Connect(appId, appVersion, authValues);
  }
  void Service() override { inner_->Service(); }
  void Disconnect() override {
    // Set before the call, so that a disconnect notification raised from within it already counts
    // as the phone's own choice.
    leaving_ = true;
    inner_->Disconnect();
  }
  platform::ChatState State() const override { return inner_->State(); }
  bool Subscribe(const std::vector<std::string>& channels) override { return inner_->Subscribe(channels); }
  bool Unsubscribe(const std::vector<std::string>& channels) override { return inner_->Unsubscribe(channels); }
  bool PublishMessage(const std::string& channelName, const std::string& message, bool forwardAsWebhook) override {
    return inner_->PublishMessage(channelName, message, forwardAsWebhook);
  }
  bool SendPrivateMessage(const std::string& target, const std::string& message) override {
    return inner_->SendPrivateMessage(target, message);
  }
  bool SetOnlineStatus(int status, const std::string& message) override {
    return inner_->SetOnlineStatus(status, message);
  }

 private:
  void DebugReturn(platform::DebugLevel level, const std::string& message) override {
    // The client words a refusal "the chat refused us (code): reason"; the reason is
    // what a player can act on.
    if (level == platform::DebugLevel::Error) {
      // Skips the three characters of the mark: "the chat refused us (7): name in use" becomes
      // "name in use". A message without the mark is kept whole, and a later error replaces an
      // earlier one.
      const auto cut = message.find("): ");
      refusal_ = cut == std::string::npos ? message : message.substr(cut + 3);
    }
    game_.DebugReturn(level, message);
  }
  void OnChatStateChange(platform::ChatState state) override { game_.OnChatStateChange(state); }
  void OnConnected() override {
    connected_ = true;
    game_.OnConnected();
  }
  void OnDisconnected() override {
    // The notice goes out before the game's component reacts to the disconnect.
    Tell();
    game_.OnDisconnected();
  }
  void OnGetMessages(const std::string& channelName, const std::vector<std::string>& senders,
                     const std::vector<std::string>& messages) override {
    game_.OnGetMessages(channelName, senders, messages);
  }
  void OnPrivateMessage(const std::string& sender, const std::string& message,
                        const std::string& channelName) override {
    game_.OnPrivateMessage(sender, message, channelName);
  }
  void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) override {
    game_.OnSubscribed(channels, results);
  }
  void OnUnsubscribed(const std::vector<std::string>& channels) override { game_.OnUnsubscribed(channels); }
  void OnStatusUpdate(const std::string& user, int status, bool gotMessage, const std::string& message) override {
    game_.OnStatusUpdate(user, status, gotMessage, message);
  }

  // A phone that leaves on its own says nothing.
  void Tell() {
    // The order of the tests matters. Leaving on purpose silences everything, and a connection
    // once made means it was lost, even if an error text was noted too. Only a phone that never
    // connected is told of a refusal, or, with no error noted, that the chat cannot be reached.
    if (leaving_ || !notice_) return;
    if (connected_) return notice_("the connection to the public chat at " + where_ + " was lost" + kWithoutChat);
    if (!refusal_.empty()) return notice_("the public chat at " + where_ + " refused this phone: " + refusal_ + kWithoutChat);
    notice_("cannot reach the public chat at " + where_ + " (UDP)" + kWithoutChat);
  }

  // Held by reference, so the game's listener must outlive this client.
  platform::ChatListener& game_;
  RemoteChatClientFactory::Notice notice_;
  std::string where_;
  bool connected_ = false;
  bool leaving_ = false;
  std::string refusal_;
  // Last: it goes first, so its worker never reports to a listener already gone.
  std::unique_ptr<platform::EnetChatClient> inner_;
};

}  // namespace

// Each client gets its own copy of the notice and starts with fresh flags, so what happened to an
// earlier client does not colour its messages.
std::unique_ptr<platform::ChatClient> RemoteChatClientFactory::Create(platform::ChatListener& listener) {
  return std::make_unique<WatchedChatClient>(options_, listener, notice_);
}

}  // namespace dustup::app
