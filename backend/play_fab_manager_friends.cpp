#include "backend/play_fab_manager.h"

#include "common/scene_objects.h"
#include "duel_net/participants_data.h"
#include "menu/ui_manager.h"

namespace dustup {

using scene_objects::Show;

// --- Step 11: the friends list ---

void PlayFabManager::GetFriendList() {
  platform::GetFriendsListRequest request;
  request.IncludeExternalFriends = false;
  Send(&platform::BackendClient::GetFriendsList, request,
       &PlayFabManager::GetFriendListSuccess, &PlayFabManager::GetFriendListFailed);
}

void PlayFabManager::GetFriendListSuccess(const platform::GetFriendsListResult& _result) {
  world().log().Log("GetFriendListSuccess");
  for (const auto& friendInfo : _result.Friends) {
    world().log().Log("Display Name: " + friendInfo.TitleDisplayName + " PlayfabId: " + friendInfo.FriendPlayFabId);
  }
  GetSpinnerRewardsValues();
}

void PlayFabManager::GetFriendListFailed(const platform::BackendError& _error) {
  LogFailure("GetFriendListFailed: ", _error);
  StandardErrorReaction(_error);
}

// --- The display name ---

void PlayFabManager::UpdateDisplayName(const std::string& _name) {
  Send(&platform::BackendClient::UpdateUserTitleDisplayName, {_name},
       &PlayFabManager::UpdateDisplayNameSuccess, &PlayFabManager::UpdateDisplayNameFailed);
}

void PlayFabManager::UpdateDisplayNameSuccess(const platform::UpdateUserTitleDisplayNameResult& _result) {
  world().log().Log("UpdateDisplayNameSuccess");
  PlayerDisplayName = _result.DisplayName;
  if (ParticipantsData* participants = ParticipantsData::instance()) {
    participants->LocalPlayer.name = _result.DisplayName;
  }
  if (UIManager* ui = UIManager::instance()) {
    Show(ui->DisplayNamePopup, false);
    Show(ui->ChooseCharacterPopup, true);
  }
}

void PlayFabManager::UpdateDisplayNameFailed(const platform::BackendError& _error) {
  LogFailure("UpdateDisplayNameFailed: ", _error);
  switch (_error.Error) {
    case platform::BackendErrorCode::NameNotAvailable:
      break;
    case platform::BackendErrorCode::ServiceUnavailable: ShowNoInternet(); break;
    default:
      ShowSomethingWentWrong();
      HideSemiFullLoading();
      break;
  }
}

}  // namespace dustup
