/*
 * Shows the player a search found and lets the user add them. FillData stores the name and id and
 * decides whether the add button is offered; AddFriendRequest later sends that stored id.
 */
#include "social/stranger_item.h"

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "social/bound_button.h"
#include "social/friends_manager.h"

namespace dustup {

void StrangerItem::FillData(const std::string& _playerName, const std::string& _playerID) {
  // The entry is reused between searches, and an empty name leaves the previous one in place.
  if (!_playerName.empty()) PlayerName = world().Shape(_playerName);
  PlayerID = _playerID;
  scene_objects::SetLabel(PlayerNameText, PlayerName);
  FriendsManager* friends = FriendsManager::instance();
  // Depends on PlayerID having been set above. With no friends manager nobody counts as a friend,
  // so the button is shown.
  scene_objects::Show(AddFriendButtonObject, !(friends && friends->IsFriend(PlayerID)));
}

void StrangerItem::AddFriendRequest() {
  // Listed at once, so the profile popup and a later search treat the player as a friend
  // while the request is on its way.
  if (FriendsManager* friends = FriendsManager::instance()) friends->FriendsIDs.push_back(PlayerID);
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->AddFriend(PlayerID);
}

StrangerItem& StrangerItem::Build(engine::World& world, engine::GameObject* parent) {
  engine::GameObject& entry = world.CreateGameObject("StrangerElement", parent);
  // Starts hidden; FriendsManager::CreateStranger shows it when there is a result.
  entry.SetActive(false);
  StrangerItem& item = entry.AddComponent<StrangerItem>();
  item.PlayerNameText = bound_button::Label(world, "StrangerNameText", entry).RefTo<engine::Text>();
  item.AddFriendButtonObject =
      bound_button::Make(world, "AddFriendButton", entry, item, &StrangerItem::AddFriendRequest).gameObject().ref();
  return item;
}

}  // namespace dustup
