#include "backend/component_bridges.h"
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

void ApplyRounds(const TitleConfiguration& c, MatchMakingManager& mm) {
  if (c.RockeyRounds) mm.RookieRounds = *c.RockeyRounds;
  if (c.ProRounds) mm.ProRounds = *c.ProRounds;
  if (c.FriendlyRounds) mm.FriendlyRounds = *c.FriendlyRounds;
  if (c.FriendlyRewardPresent) mm.FriendlyReward = c.FriendlyReward;
  if (c.NewbieRounds) mm.NewbieRounds = *c.NewbieRounds;
}

void FillMatchAttributes(const TitleConfiguration& c, MatchMakingManager& mm) {
  mm.FillMatchAttributes(c.ProFees, c.ProRewared, c.RockeyFees, c.RockeyRewared, c.ProFeesCurrency,
                         c.ProRewardCurrency, c.RockeyFeesCurrency, c.RockeyRewardCurrency, c.NewbieFees,
                         c.NewbieReward, c.NewbieFeesCurrency, c.NewbieRewardCurrency, c.FriendlyReward,
                         c.FriendlyRewardCurrecy);
}

}  // namespace

void PlayFabManager::GetTitleData(const std::vector<std::string>& _keys) {
  platform::BackendClient* client = Client();
  if (!client) return;
  client->GetTitleData({_keys}, Bind(&PlayFabManager::GetTitleDataSuccess),
                       BindError(&PlayFabManager::GetTitleDataFailed));
}

void PlayFabManager::GetCustomRoomPresetsAfterSceneDestroyed() {
  isPresetsAfterDestroy = true;
  GetTitleData({"roomfeespresets", "roomrewardpresets", "roomroundspresets"});
}

void PlayFabManager::GetTitleDataSuccess(const platform::GetTitleDataResult& _result) {
  world().log().Log("GetTitleDataSuccess");
  if (isPresetsAfterDestroy) {
    const RoomPresets presets = ReadRoomPresets(_result.Data);
    LogProblems(world().log(), presets.Problems);
    ApplyRoomPresets(presets.Fees, presets.Rewards, presets.Rounds);
    if (CustomRoomCreation* popup = CustomRoomCreation::instance()) component_bridges::InitRoomCreationValues(*popup);
    isPresetsAfterDestroy = false;
    return;
  }
  world().log().Log("Title Data: " + std::to_string(_result.Data.size()));
  ApplyTitleData(_result);
}

void PlayFabManager::ApplyRoomPresets(const std::optional<std::vector<int>>& fees,
                                      const std::optional<std::vector<int>>& rewards,
                                      const std::optional<std::vector<int>>& rounds) {
  CustomRoomCreation* popup = CustomRoomCreation::instance();
  if (!popup || !(fees || rewards || rounds)) return;
  if (!component_bridges::AppendRoomPresets(*popup, fees ? &*fees : nullptr, rewards ? &*rewards : nullptr,
                                            rounds ? &*rounds : nullptr)) {
    world().log().Log("GetTitleDataSuccess: the room-creation popup has no preset lists yet");
  }
}

void PlayFabManager::ApplySpinnerRewards(const std::optional<std::vector<int>>& prizes) {
  if (!prizes) return;
  // The wheel's slices (SetReward of each SpinnerElement) come with the spinner, which
  // takes these prizes when it starts.
  const std::string overflow = ApplySpinnerPrizes(SpinnerSlicePrizes, *prizes);
  if (!overflow.empty()) world().log().Log(overflow);
}

void PlayFabManager::ApplyTitleData(const platform::GetTitleDataResult& result) {
  const TitleConfiguration c = ReadTitleConfiguration(result.Data);
  LogProblems(world().log(), c.Problems);
  if (c.GlobalChat) IsGlobalChat = *c.GlobalChat;
  ApplySpinnerRewards(c.SpinnerRewards);
  ApplyRoomPresets(c.RoomFeesPresets, c.RoomRewardPresets, c.RoomRoundsPresets);
  SpinLimit = c.SpinLimit;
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
  ValidateVersion();
  if (mm) FillMatchAttributes(c, *mm);
  if (CustomRoomCreation* popup = CustomRoomCreation::instance()) component_bridges::InitRoomCreationValues(*popup);
}

void PlayFabManager::GetTitleDataFailed(const platform::BackendError& _error) {
  LogFailure("GetTitleDataFailed: ", _error);
  StandardErrorReaction(_error);
}

void PlayFabManager::GetSpinnerRewardsValues() {
  platform::BackendClient* client = Client();
  if (!client) return;
  client->GetTitleData({{"spinnerrewards"}}, Bind(&PlayFabManager::GetSpinnerRewardValuesSuccess),
                       BindError(&PlayFabManager::GetSpinnerRewardValuesFailed));
}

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
