#include "progression/player_info_popup.h"

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "social/bound_button.h"
#include "social/friends_manager.h"

namespace dustup {

using scene_objects::SetLabel;
using scene_objects::Show;

void PlayerInfoPopup::FillData(const std::string& _playfabID, const std::string& _displayName, int _kills,
                               int _deaths, float _fastestKil, int _silverCount, int _totalHealth,
                               int _totalDamage) {
  PlayfabID = _playfabID;
  if (!_displayName.empty()) SetLabel(DisplayNameText, world().Shape(_displayName));
  SetLabel(KillsText, std::to_string(_kills));
  SetLabel(DeathsText, std::to_string(_deaths));
  SetLabel(TotalHealthText, std::to_string(_totalHealth));
  SetLabel(TotalDamageText, std::to_string(_totalDamage));
  SetLabel(SilverCountText, std::to_string(_silverCount));
  SetLabel(FastestKillText, _fastestKil <= 0.0f ? "--" : scene_objects::Decimal(_fastestKil) + "s");
  Show(Loading, false);
  for (const auto& element : PopupElements) Show(element, true);
  const FriendsManager* friends = FriendsManager::instance();
  const PlayFabManager* backend = PlayFabManager::instance();
  const bool isFriend = friends && friends->IsFriend(_playfabID);
  const bool isSelf = backend && !_playfabID.empty() && backend->PlayfabPlayerID.find(_playfabID) != std::string::npos;
  Show(AddFriendButton, !isFriend && !isSelf);
}

void PlayerInfoPopup::AddFriendButtonRequest() {
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->AddFriend(PlayfabID);
}

// Does no clean-up itself: resetting to the loading view is left to OnDisable.
void PlayerInfoPopup::Close() { gameObject().SetActive(false); }

void PlayerInfoPopup::OnDisable() { ShowLoadingState(); }

void PlayerInfoPopup::ShowLoadingState() {
  Show(Loading, true);
  Show(AddFriendButton, false);
  for (const auto& element : PopupElements) Show(element, false);
}

PlayerInfoPopup& PlayerInfoPopup::Build(engine::World& world, engine::GameObject& popup) {
  PlayerInfoPopup& info = popup.AddComponent<PlayerInfoPopup>();
  engine::GameObject& elements = world.CreateGameObject("PlayerInfoElements", &popup);
  auto label = [&](const char* name) { return bound_button::Label(world, name, elements).RefTo<engine::Text>(); };
  info.DisplayNameText = label("PlayerInfoDisplayNameText");
  info.KillsText = label("PlayerInfoKillsText");
  info.DeathsText = label("PlayerInfoDeathsText");
  info.FastestKillText = label("PlayerInfoFastestKillText");
  info.SilverCountText = label("PlayerInfoSilverCountText");
  info.TotalHealthText = label("PlayerInfoTotalHealthText");
  info.TotalDamageText = label("PlayerInfoTotalDamageText");
  // All the labels hang under one object, so showing or hiding that single entry switches them
  // together. The close button is not in this list, so the loading view does not hide it.
  info.PopupElements = {elements.ref()};
  info.Loading = world.CreateGameObject("PlayerInfoLoading", &popup).ref();
  info.AddFriendButton =
      bound_button::Make(world, "PlayerInfoAddFriendButton", popup, info, &PlayerInfoPopup::AddFriendButtonRequest)
          .gameObject()
          .ref();
  bound_button::Make(world, "PlayerInfoCloseButton", popup, info, &PlayerInfoPopup::Close);
  info.ShowLoadingState();
  return info;
}

}  // namespace dustup
