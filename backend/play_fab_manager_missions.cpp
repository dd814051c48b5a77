/*
 * Keeps the player's missions in step between the phone and the "Missions" entry of the backend's
 * user data. A read hands the stored list to MissionsProgress, or uploads the phone's list when
 * nothing is stored yet. Both directions use MissionsProgress for the JSON text, so its reader and
 * writer must agree.
 */
#include "backend/play_fab_manager.h"

#include "progression/missions_manager.h"
#include "progression/missions_progress.h"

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
  auto stored = _result.Data.find("Missions");
  if (stored == _result.Data.end()) {
    world().log().Log("Missions Key Not Found");
    // A player without a stored record gets one from the phone's list; UpdateMissions itself
    // declines when that list is empty.
    UpdateMissions();
  } else if (MissionsProgress* progress = MissionsProgress::instance()) {
    std::string problem;
    if (auto list = MissionsProgress::FromJson(stored->second.Value, problem)) {
      progress->TakeStored(*list);
    } else {
      // The unreadable record stays on the backend until this phone's next save; the
      // progress shown is what this phone holds.
      world().log().Log("GetMissionsDataSuccess: " + problem + "; the missions held on this phone are kept");
    }
  }
  // Runs for an absent, a readable and an unreadable record alike, but only after the stored list
  // has been taken over. A failed request does not get here.
  if (MissionsManager* missions = MissionsManager::instance()) missions->UnloadData();
}

void PlayFabManager::GetMissionsDataFailed(const platform::BackendError& _error) {
  LogFailure("GetMissionsDataFailed: ", _error);
}

void PlayFabManager::UpdateMissions() {
  const MissionsProgress* progress = MissionsProgress::instance();
  if (!progress || progress->Missions.empty()) {
    // Writing an empty list while this phone holds no missions would replace the
    // player's real progress.
    world().log().Log("UpdateMissions: no missions list on this phone yet; nothing is written");
    return;
  }
  platform::UpdateUserDataRequest request;
  // The whole list goes out as one value, so each save replaces the stored one completely.
  request.Data = {{"Missions", MissionsProgress::ToJson(progress->Missions)}};
  request.Permission = platform::UserDataPermission::Public;
  Send(&platform::BackendClient::UpdateUserData, request,
       &PlayFabManager::UpdateMissionsSuccess, &PlayFabManager::UpdateMissionsFailed);
}

void PlayFabManager::UpdateMissionsSuccess(const platform::UpdateUserDataResult&) {
  world().log().Log("UpdateMissionsSuccess");
}

void PlayFabManager::UpdateMissionsFailed(const platform::BackendError& _error) {
  LogFailure("UpdateMissionsFailed: ", _error);
}

}  // namespace dustup
