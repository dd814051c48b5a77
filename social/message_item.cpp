/*
 * Fills and builds one chat row. Build creates the highlight, the two labels and the name button,
 * and FillData must follow to give the row its text. The button looks the player up by the stored
 * PlayerDisplayName.
 */
#include "social/message_item.h"

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "social/bound_button.h"

namespace dustup {

void MessageItem::FillData(const std::string& _playerName, const std::string& _messageBody, bool _isMe) {
  IsMe = _isMe;
  scene_objects::Show(IsMeBackground, _isMe);
  // The player's own rows show a fixed word in the game's language instead of the sender's name.
  PlayerDisplayName = _isMe ? (world().IsArabic() ? "انا" : "Me") : _playerName;
  MessageBody = _messageBody;
  // Only the labels get the shaped text; the fields keep the unshaped strings, so another player's
  // name stays as it was received for the lookup.
  scene_objects::SetLabel(PlayerDisplayNameText, world().Shape(PlayerDisplayName));
  scene_objects::SetLabel(MessageBodyText, world().Shape(MessageBody));
}

void MessageItem::MoreInfoAboutThePlayerButtonPressed() {
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->GetPlayerInfoByDisplayName(PlayerDisplayName);
}

MessageItem& MessageItem::Build(engine::World& world, const std::string& name, engine::GameObject* parent) {
  engine::GameObject& entry = world.CreateGameObject(name, parent);
  MessageItem& item = entry.AddComponent<MessageItem>();
  item.IsMeBackground = world.CreateGameObject("IsMeBackground", &entry).ref();
  item.PlayerDisplayNameText = bound_button::Label(world, "PlayerDisplayNameText", entry).RefTo<engine::Text>();
  item.MessageBodyText = bound_button::Label(world, "MessageBodyText", entry).RefTo<engine::Text>();
  bound_button::Make(world, "MoreInfoAboutThePlayerButton", entry, item,
                     &MessageItem::MoreInfoAboutThePlayerButtonPressed);
  return item;
}

}  // namespace dustup
