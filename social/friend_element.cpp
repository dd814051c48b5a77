/*
 * Holds one friend's name and id and turns the entry's three buttons into calls on the
 * matchmaking, friends and backend managers. Build makes the object and binds the buttons, but the
 * entry has no player until FillData runs, and the button handlers use whatever it stored. Each
 * manager is looked up at the press and skipped when absent.
 */
#include "social/friend_element.h"

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "matchmaking/match_making_manager.h"
#include "social/bound_button.h"
#include "social/friends_manager.h"

namespace dustup {

void FriendElement::FillData(const std::string& _playerName, const std::string& _playerId) {
  // An empty name keeps the one already stored, and the label below is then set to that old name.
  if (!_playerName.empty()) PlayerName = world().Shape(_playerName);
  PlayerID = _playerId;
  scene_objects::SetLabel(PlayerNameText, PlayerName);
}

void FriendElement::ChallengeFriend() {
  world().log().Log("Challenge!!");
  if (MatchMakingManager* mm = MatchMakingManager::instance()) mm->BeginCustomChallengeMatchMaking(PlayerName);
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->SendPush(PlayerID, CloudPushType::Challenge);
}

void FriendElement::RemoveFriend() {
  if (FriendsManager* friends = FriendsManager::instance()) {
    // Drops the id locally without waiting for the backend's answer, so IsFriend turns false at
    // once. Every equal id is erased, so a duplicate does not linger.
    std::erase(friends->FriendsIDs, PlayerID);
  }
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->RemoveFriend(PlayerID);
}

void FriendElement::PlayerInfo() {
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->GetOtherPlayerStats(PlayerID);
}

FriendElement& FriendElement::Build(engine::World& world, const std::string& name, engine::GameObject* parent) {
  engine::GameObject& entry = world.CreateGameObject(name, parent);
  FriendElement& element = entry.AddComponent<FriendElement>();
  element.PlayerNameText = bound_button::Label(world, "PlayerNameText", entry).RefTo<engine::Text>();
  bound_button::Make(world, "ChallengeFriendButton", entry, element, &FriendElement::ChallengeFriend);
  bound_button::Make(world, "RemoveFriendButton", entry, element, &FriendElement::RemoveFriend);
  bound_button::Make(world, "PlayerInfoButton", entry, element, &FriendElement::PlayerInfo);
  return element;
}

}  // namespace dustup
