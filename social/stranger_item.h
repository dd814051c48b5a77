/*
 * Declares the component behind a search result; FillData has to run before AddFriendRequest,
 * which sends the stored PlayerID.
 */
#pragma once

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup {

// The search's single result entry, with its add-friend button.
class StrangerItem : public engine::Component {
 public:
  engine::Ref<engine::Text> PlayerNameText;
  std::string PlayerName;
  std::string PlayerID;
  bool IsTemplate = true;
  // Kept as a reference so that FillData can hide the button for a player who is already a friend.
  engine::Ref<engine::GameObject> AddFriendButtonObject;

  void FillData(const std::string& _playerName, const std::string& _playerID);
  void AddFriendRequest();

  static StrangerItem& Build(engine::World& world, engine::GameObject* parent);

  std::string_view ClassName() const override { return "StrangerItem"; }
};

}  // namespace dustup
