#pragma once

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup {

// One entry of the friends list, with its three buttons: challenge, remove, profile.
class FriendElement : public engine::Component {
 public:
  engine::Ref<engine::Text> PlayerNameText;
  std::string PlayerID;
  std::string PlayerName;
  bool IsTemplate = true;

  void FillData(const std::string& _playerName, const std::string& _playerId);
  void ChallengeFriend();
  void RemoveFriend();
  void PlayerInfo();

  // Builds an entry under `parent`: the object, its name label and its buttons. The
  // scene's template and every copy of it come from here, so a copy is the template's
  // exact shape.
  static FriendElement& Build(engine::World& world, const std::string& name, engine::GameObject* parent);

  std::string_view ClassName() const override { return "FriendElement"; }
};

}  // namespace dustup
