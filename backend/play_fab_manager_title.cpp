/*
 * Requests the title data, the settings kept on the backend for all players, and spreads it over
 * the objects that use it. The parsing and range checks happen in the title configuration readers;
 * here the results go to the matchmaking manager, the custom room popup, the computer opponent
 * lists, the spinner and this component's own fields. The full set and the room presets alone
 * share one success handler, and isPresetsAfterDestroy tells it which of the two to apply. The
 * spinner's prizes can also be fetched alone through a separate pair of handlers.
 */
#include "backend/play_fab_manager.h"
#include "backend/title_configuration.h"
#include "duel/ai_manager.h"
#include "matchmaking/custom_room_creation.h"
#include "matchmaking/match_making_manager.h"

namespace dustup {

namespace {

void LogProblems(engine::DebugLog& log, const std::vector<std::string>& problems) {
  for (const auto& problem : problems) log.Log("GetTitleDataSuccess: " + problem);
}

// An empty optional means the key was missing or its value was rejected, and the manager then
// keeps the number it already has.
void ApplyRounds(const TitleConfiguration& c, MatchMakingManager& mm) {
  if (c.RockeyRounds) mm.RookieRounds = *c.RockeyRounds;
  if (c.ProRounds) mm.ProRounds = *c.ProRounds;
  if (c.FriendlyRounds) mm.FriendlyRounds = *c.FriendlyRounds;
  // FriendlyReward is a plain int that reads 0 when absent, so the separate flag is needed to tell
  // a real reward of 0 from no value.
  if (c.FriendlyRewardPresent) mm.FriendlyReward = c.FriendlyReward;
  if (c.NewbieRounds) mm.NewbieRounds = *c.NewbieRounds;
}

// Unlike the rounds, these are passed on without a presence check: a missing fee or reward arrives
// as 0 and a missing currency as an empty text.
void FillMatchAttributes(const TitleConfiguration& c, MatchMakingManager& mm) {
  mm.FillMatchAttributes(c.ProFees, c.ProRewared, c.RockeyFees, c.RockeyRewared, c.ProFeesCurrency,
                         c.ProRewardCurrency, c.RockeyFeesCurrency, c.RockeyRewardCurrency, c.NewbieFees,
                         c.NewbieReward, c.NewbieFeesCurrency, c.NewbieRewardCurrency, c.FriendlyReward,
                         c.FriendlyRewardCurrecy);
}

}  // namespace

void PlayFabManager::GetTitleData(const std::vector<std::string>& _keys) {
  Send(&platform::BackendClient::GetTitleData, {_keys},
       &PlayFabManager::GetTitleDataSuccess, &PlayFabManager::GetTitleDataFailed);
}

void PlayFabManager::GetCustomRoomPresetsAfterSceneDestroyed() {
  // Set before the request goes out, because the shared success handler looks at it when the
  // answer comes.
  isPresetsAfterDestroy = true;
  GetTitleData({"roomfeespresets", "roomrewardpresets", "roomroundspresets"});
}

void PlayFabManager::GetTitleDataSuccess(const platform::GetTitleDataResult& _result) {
  world().log().Log("GetTitleDataSuccess");
  if (isPresetsAfterDestroy) {
    // The short path reads the three preset lists and nothing else. Running ApplyTitleData on this
    // answer would treat the other settings as missing and put defaults over them, such as a spin
    // limit of 3.
    const RoomPresets presets = ReadRoomPresets(_result.Data);
    LogProblems(world().log(), presets.Problems);
    ApplyRoomPresets(presets.Fees, presets.Rewards, presets.Rounds);
    if (CustomRoomCreation* popup = CustomRoomCreation::instance()) popup->InitValues();
    isPresetsAfterDestroy = false;
    return;
  }
  world().log().Log("Title Data: " + std::to_string(_result.Data.size()));
  ApplyTitleData(_result);
  // InitValues comes after the lists are filled, so that the popup sets itself up from the new
  // presets.
  if (CustomRoomCreation* popup = CustomRoomCreation::instance()) popup->InitValues();
}

void PlayFabManager::ApplyRoomPresets(const std::optional<std::vector<int>>& fees,
                                      const std::optional<std::vector<int>>& rewards,
                                      const std::optional<std::vector<int>>& rounds) {
  CustomRoomCreation* popup = CustomRoomCreation::instance();
  // With no popup there is nowhere to keep the presets, so they are dropped;
  // GetCustomRoomPresetsAfterSceneDestroyed can request them again.
  if (!popup || !(fees || rewards || rounds)) return;
  const auto append = [](std::vector<int>& list, const std::optional<std::vector<int>>& values) {
    // Values go behind those already in the list and do not replace them: {10, 20} followed by
    // {50} gives {10, 20, 50}.
    if (values) list.insert(list.end(), values->begin(), values->end());
  };
  append(popup->FeesList, fees);
  append(popup->RewardList, rewards);
  append(popup->RoundsList, rounds);
}

void PlayFabManager::ApplySpinnerRewards(const std::optional<std::vector<int>>& prizes) {
  if (!prizes) return;
  // Prizes are written over the existing slices, whose number does not change. The returned text
  // is non-empty only when there were more prizes than slices.
  const std::string overflow = ApplySpinnerPrizes(Spinner.SlicePrizes, *prizes);
  if (!overflow.empty()) world().log().Log(overflow);
}

// Settings held in an optional overwrite the current value only when present. The spin limit and
// the match attributes are written every time, with their defaults if need be.
void PlayFabManager::ApplyTitleData(const platform::GetTitleDataResult& result) {
  const TitleConfiguration c = ReadTitleConfiguration(result.Data);
  LogProblems(world().log(), c.Problems);
  if (c.GlobalChat) IsGlobalChat = *c.GlobalChat;
  ApplySpinnerRewards(c.SpinnerRewards);
  ApplyRoomPresets(c.RoomFeesPresets, c.RoomRewardPresets, c.RoomRoundsPresets);
  Spinner.Limit = c.SpinLimit;
  if (AIManager* ai = AIManager::instance()) {
    ai->NormalAiIdsList.insert(ai->NormalAiIdsList.end(), c.NormalAiIds.begin(), c.NormalAiIds.end());
    ai->HardAiIdsList.insert(ai->HardAiIdsList.end(), c.HardAiIds.begin(), c.HardAiIds.end());
  }
  if (c.LeaderboardMaxRecords) LeaderboardRecordsLimit = *c.LeaderboardMaxRecords;
  if (c.VersionLock) IsVersionLocked = *c.VersionLock;
  if (c.LiveVersion) PlayfabLiveVersion = *c.LiveVersion;
  MatchMakingManager* mm = MatchMakingManager::instance();
  if (mm) ApplyRounds(c, *mm);
  if (c.ProHasCursor) ProHasCursor = *c.ProHasCursor;
  // Called after the lock switch and the live version have been stored, so the check does not run
  // on the values from before this answer.
  ValidateVersion();
  if (mm) FillMatchAttributes(c, *mm);
}

void PlayFabManager::GetTitleDataFailed(const platform::BackendError& _error) {
  LogFailure("GetTitleDataFailed: ", _error);
  StandardErrorReaction(_error);
}

void PlayFabManager::GetSpinnerRewardsValues() {
  Send(&platform::BackendClient::GetTitleData, {{"spinnerrewards"}},
       &PlayFabManager::GetSpinnerRewardValuesSuccess, &PlayFabManager::GetSpinnerRewardValuesFailed);
}

// Refreshes the prizes without touching isPresetsAfterDestroy or any other title setting; a
// rejected list is logged and the old prizes stay.
void PlayFabManager::GetSpinnerRewardValuesSuccess(const platform::GetTitleDataResult& _result) {
  world().log().Log("GetSpinnerRewardValuesSuccess");
  std::vector<std::string> problems;
  auto prizes = ReadSpinnerRewards(_result.Data, problems);
  for (const auto& problem : problems) world().log().Log("GetSpinnerRewardValuesSuccess: " + problem);
  ApplySpinnerRewards(prizes);
}

void PlayFabManager::GetSpinnerRewardValuesFailed(const platform::BackendError& _error) {
  LogFailure("GetSpinnerRewardValuesFailed: ", _error);
}

}  // namespace dustup
