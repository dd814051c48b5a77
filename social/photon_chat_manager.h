#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/scheduled_methods.h"
#include "common/single_instance.h"
#include "platform/chat/chat_client.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup {

// The menu's public chat: one channel for every player, a slide-in panel with the
// messages, a badge for news while the panel is closed. One per menu scene; each menu
// load connects afresh.
class PhotonChatManager : public SingleInstance<PhotonChatManager>, public platform::ChatListener {
 public:
  using Object = engine::Ref<engine::GameObject>;

  static constexpr const char* kPublicChannel = "PublicLobby";

  std::string PhotonChatVersion = "v1.0";
  std::unique_ptr<platform::ChatClient> chatClient;
  Object ChatObject;
  Object MessageItemTemplate;
  std::string messageBodyToSend;
  engine::Ref<engine::Text> EditedText;
  engine::Ref<engine::ScrollRect> ChatScrollChat;
  engine::Ref<engine::InputField> ChatInputField;
  Object ChatBadge;
  // Setting: the chat service's application id.
  std::string ChatAppId = "dustup-chat";
  // The entries made so far, oldest first.
  std::vector<Object> MessageItems;

  void InitChatConnection();
  // The backend vouched for the player: connect as that player with its token, sealed
  // with the session key issued with it (none: the chat does not seal).
  void ConnectAs(const std::string& playerId, const std::string& token, const std::string& sessionKey = {});
  void PublicChannelSubscribtion();
  void ChatButtonPressedEnter();
  void ChatButtonPressedExit();
  void DoneEditingMessage();
  void PublishMessageToChannel();
  void DelayedAutoScroll();
  bool IsPanelOpen() const { return IsOpen; }

  // Notifications of the chat client.
  void DebugReturn(platform::DebugLevel level, const std::string& message) override;
  void OnChatStateChange(platform::ChatState state) override;
  void OnConnected() override;
  void OnDisconnected() override;
  void OnGetMessages(const std::string& channelName, const std::vector<std::string>& senders,
                     const std::vector<std::string>& messages) override;
  void OnPrivateMessage(const std::string& sender, const std::string& message,
                        const std::string& channelName) override;
  void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) override;
  void OnUnsubscribed(const std::vector<std::string>& channels) override;
  void OnStatusUpdate(const std::string& user, int status, bool gotMessage, const std::string& message) override;

  const engine::MethodTable* Methods() const override {
    static const auto table =
        ScheduledMethods<PhotonChatManager>({{"DelayedAutoScroll", &PhotonChatManager::DelayedAutoScroll}});
    return &table;
  }
  std::string_view ClassName() const override { return "PhotonChatManager"; }

 protected:
  void Update() override;
  void OnDestroyInstance() override;

 private:
  void AddEntry(const std::string& sender, const std::string& message, bool isMe);

  bool IsOpen = false;
};

}  // namespace dustup
