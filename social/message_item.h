#pragma once

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup {

// One entry of the chat: who wrote it ("Me" for the player's own) and what.
class MessageItem : public engine::Component {
 public:
  engine::Ref<engine::Text> MessageBodyText, PlayerDisplayNameText;
  std::string PlayerDisplayName;
  std::string MessageBody;
  bool IsMe = false;
  engine::Ref<engine::GameObject> IsMeBackground;

  void FillData(const std::string& _playerName, const std::string& _messageBody, bool _isMe);
  void MoreInfoAboutThePlayerButtonPressed();

  // An entry under `parent`: its labels, the own-message highlight and the name button.
  static MessageItem& Build(engine::World& world, const std::string& name, engine::GameObject* parent);

  std::string_view ClassName() const override { return "MessageItem"; }
};

}  // namespace dustup
