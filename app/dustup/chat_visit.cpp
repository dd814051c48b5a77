/*
 * Sends one greeting through the menu's own chat widgets and looks for it in the list of shown
 * messages. The list's length is noted before sending, game time then runs on, and only entries
 * past that mark are searched for the echo.
 */
#include "app/dustup/chat_visit.h"

#include <string>

#include "platform/engine/ui.h"
#include "platform/engine/world.h"
#include "social/message_item.h"
#include "social/photon_chat_manager.h"

namespace dustup::app {

namespace {

constexpr const char* kGreeting = "Howdy, partners!";
// Long enough for the connection and a round trip to the chat.
constexpr float kEchoWait = 1.0f;

// Starting at `from` keeps a greeting from an earlier visit from counting; a list that is now no
// longer than that gives false.
bool CameBack(const PhotonChatManager& chat, std::size_t from) {
  for (std::size_t i = from; i < chat.MessageItems.size(); ++i) {
    const auto& object = chat.MessageItems[i];
    const MessageItem* item = object ? object->GetComponent<MessageItem>() : nullptr;
    if (item && item->IsMe && item->MessageBody == kGreeting) return true;
  }
  return false;
}

}  // namespace

void VisitPublicChat(engine::World& world, const std::function<void(float)>& run, std::ostream& out) {
  const PhotonChatManager* chat = PhotonChatManager::instance();
  engine::GameObject* input = world.Find("ChatInputField");
  // The button comes last in the test, so the panel opens only when the manager, its client and
  // the input field are there.
  if (!chat || !chat->chatClient || !input || !engine::PressButton(world, "ChatOpenButton")) {
    out << "Chat: this phone has no public chat\n";
    return;
  }
  const std::size_t before = chat->MessageItems.size();
  input->GetComponent<engine::InputField>()->SetTextAndSubmit(kGreeting);
  engine::PressButton(world, "ChatSendButton");
  run(kEchoWait);
  // The panel may be gone with a menu that was rebuilt meanwhile.
  chat = PhotonChatManager::instance();
  out << "Chat: \"" << kGreeting << "\" went out on the public channel and "
      << (chat && CameBack(*chat, before) ? "came back, shown as \"Me\"" : "did not come back") << '\n';
  engine::PressButton(world, "ChatCloseButton");
}

}  // namespace dustup::app
