#include "backend/play_fab_manager.h"

namespace dustup {

// --- Missions ---

void PlayFabManager::GetMissionsData() {
  platform::GetUserDataRequest request;
  request.Keys = {"Missions"};
  Send(&platform::BackendClient::GetUserData, request,
       &PlayFabManager::GetMissionsDataSuccess, &PlayFabManager::GetMissionsDataFailed);
}

void PlayFabManager::GetMissionsDataSuccess(const platform::GetUserDataResult& _result) {
  world().log().Log("GetMissionsDataSuccess");
  if (!_result.Data.count("Missions")) {
    world().log().Log("Missions Key Not Found");
    UpdateMissions();
  }
}

void PlayFabManager::GetMissionsDataFailed(const platform::BackendError& _error) {
  LogFailure("GetMissionsDataFailed: ", _error);
}

void PlayFabManager::UpdateMissions() {
  // Writing an empty list while this phone holds no missions would replace the player's
  // real progress.
  world().log().Log("UpdateMissions: no missions list on this phone yet; nothing is written");
}

void PlayFabManager::UpdateMissionsSuccess(const platform::UpdateUserDataResult&) {
  world().log().Log("UpdateMissionsSuccess");
}

void PlayFabManager::UpdateMissionsFailed(const platform::BackendError& _error) {
  LogFailure("UpdateMissionsFailed: ", _error);
}

}  // namespace dustup
