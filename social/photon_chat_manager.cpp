#include "social/photon_chat_manager.h"

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "platform/engine/animator.h"
#include "social/chat_dimmer_turn_off_animation_trigger.h"
#include "social/message_item.h"

namespace dustup {

using scene_objects::Show;

namespace {

void Trigger(const engine::Ref<engine::GameObject>& object, const std::string& name) {
  if (!object) return;
  if (auto* animator = object->GetComponent<engine::Animator>()) animator->SetTrigger(name);
}

}  // namespace

void PhotonChatManager::InitChatConnection() {
  // One connection per menu load: the panel connects once and keeps its client.
  if (chatClient) return;
  auto* factory = world().Service<platform::ChatClientFactory>();
  if (!factory) {
    world().log().Log("InitChatConnection: this phone has no chat service");
    return;
  }
  // This component is passed as the listener, so the client's notifications arrive at the On...
  // methods below.
  chatClient = factory->Create(*this);
  chatClient->ChatRegion = "EU";
  chatClient->UseBackgroundSendReceiveThread = true;
  // The chat admits the player the backend vouches for, so the connection waits for the
  // backend's token (ConnectAs).
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->RequestChatAuthentication();
}

void PhotonChatManager::ConnectAs(const std::string& playerId, const std::string& token,
                                  const std::string& sessionKey) {
  if (!chatClient) return;
  chatClient->Connect(ChatAppId, PhotonChatVersion, {playerId, token, sessionKey});
}

void PhotonChatManager::Update() {
  // The client is serviced once per update, and only while it exists.
  if (chatClient) chatClient->Service();
}

void PhotonChatManager::OnDestroyInstance() { chatClient.reset(); }

void PhotonChatManager::PublicChannelSubscribtion() {
  if (chatClient) chatClient->Subscribe({kPublicChannel});
}

void PhotonChatManager::OnConnected() {
  // Subscribing waits for this notification because Connect only starts the process; doing it here
  // also covers each later OnConnected.
  PublicChannelSubscribtion();
  world().log().Log("OnConnected");
}

void PhotonChatManager::OnGetMessages(const std::string& channelName, const std::vector<std::string>& senders,
                                      const std::vector<std::string>& messages) {
  engine::DebugLog& log = world().log();
  log.Log("OnGetMessages Channel: " + channelName);
  for (const auto& sender : senders) log.Log("OnGetMessages Sender: " + sender);
  for (const auto& message : messages) log.Log("OnGetMessages Messages: " + message);
  log.Log("_senders Length: " + std::to_string(senders.size()));
  const PlayFabManager* backend = PlayFabManager::instance();
  // Own messages are recognised by display name. Without a backend this is empty, and the test in
  // the loop then marks no row as the player's own.
  const std::string self = backend ? backend->PlayerDisplayName : std::string();
  for (std::size_t i = 0; i < senders.size(); ++i) {
    // The two lists are matched by index. With three senders and two messages, the third row gets
    // an empty text instead of reading past the end.
    const std::string message = i < messages.size() ? messages[i] : std::string();
    AddEntry(senders[i], message, !self.empty() && senders[i] == self);
  }
  // This also hides the badge when messages arrive while the panel is open.
  Show(ChatBadge, !IsOpen);
  // The method is scheduled by name, so the string has to match the entry in Methods(). One scroll
  // serves the whole batch.
  Invoke("DelayedAutoScroll", 0.1f);
}

void PhotonChatManager::AddEntry(const std::string& sender, const std::string& message, bool isMe) {
  // The template supplies only the name and the parent of the new row, but without it no rows are
  // made.
  if (!MessageItemTemplate) return;
  engine::Transform* parent = MessageItemTemplate->transform().Parent();
  MessageItem& item =
      MessageItem::Build(world(), MessageItemTemplate->name(), parent ? &parent->gameObject() : nullptr);
  item.FillData(sender, message, isMe);
  item.gameObject().SetActive(true);
  MessageItems.push_back(item.gameObject().ref());
}

void PhotonChatManager::DelayedAutoScroll() {
  if (engine::ScrollRect* scroll = ChatScrollChat.get()) scroll->verticalNormalizedPosition = 0.0f;
}

void PhotonChatManager::DoneEditingMessage() {
  // Copies the field's text, so this has to run before PublishMessageToChannel for the latest edit
  // to be sent.
  if (engine::InputField* field = ChatInputField.get()) messageBodyToSend = field->text;
}

void PhotonChatManager::PublishMessageToChannel() {
  if (messageBodyToSend.empty()) return;
  // Our own message comes back on the channel, which is when it is shown.
  if (chatClient) chatClient->PublishMessage(kPublicChannel, messageBodyToSend, false);
  if (engine::InputField* field = ChatInputField.get()) field->text.clear();
  scene_objects::SetLabel(EditedText, "");
  // Emptied after the send, so a second press without a new edit stops at the check at the top.
  messageBodyToSend.clear();
}

void PhotonChatManager::ChatButtonPressedEnter() {
  if (ChatObject) {
    // The dimmer is switched on directly, before the Enter trigger starts the panel's animation.
    if (auto* dimmer = ChatObject->GetComponent<ChatDimmerTurnOffAnimationTrigger>()) Show(dimmer->Dimmer, true);
  }
  Trigger(ChatObject, "Enter");
  // Opening the panel counts as seeing the news. IsOpen then keeps OnGetMessages from raising the
  // badge until the panel is closed.
  Show(ChatBadge, false);
  IsOpen = true;
}

void PhotonChatManager::ChatButtonPressedExit() {
  Trigger(ChatObject, "Exit");
  IsOpen = false;
  Show(ChatBadge, false);
}

void PhotonChatManager::DebugReturn(platform::DebugLevel level, const std::string& message) {
  world().log().Log("DebugReturn level: " + std::to_string(static_cast<int>(level)));
  world().log().Log("DebugReturn Message: " + message);
}

void PhotonChatManager::OnChatStateChange(platform::ChatState state) {
  world().log().Log(std::string("OnChatStateChange: ") + platform::ChatStateName(state));
}

void PhotonChatManager::OnDisconnected() { world().log().Log("OnDisconnected"); }

// Private messages are logged but get no row and no badge.
void PhotonChatManager::OnPrivateMessage(const std::string& sender, const std::string& message,
                                         const std::string& channelName) {
  world().log().Log("OnGetMessages Channel: " + channelName);
  world().log().Log("OnGetMessages Sender: " + sender);
  world().log().Log("OnGetMessages Message: " + message);
}

void PhotonChatManager::OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) {
  for (const auto& channel : channels) world().log().Log("OnSubscribed: " + channel);
  for (bool result : results) world().log().Log(std::string("OnSubscribed: ") + (result ? "True" : "False"));
}

void PhotonChatManager::OnUnsubscribed(const std::vector<std::string>& channels) {
  for (const auto& channel : channels) world().log().Log("OnUnsubscribed: " + channel);
}

void PhotonChatManager::OnStatusUpdate(const std::string& user, int status, bool gotMessage,
                                       const std::string& message) {
  world().log().Log("OnStatusUpdate User: " + user);
  world().log().Log("OnStatusUpdate Status: " + std::to_string(status));
  world().log().Log(std::string("OnStatusUpdate Got Message: ") + (gotMessage ? "True" : "False"));
  world().log().Log("OnStatusUpdate Message: " + message);
}

}  // namespace dustup
