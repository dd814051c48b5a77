#include "backend/play_fab_manager.h"
#include "backend/statistics_encoding.h"
#include "backend/text_values.h"
#include "common/scene_objects.h"
#include "duel/ai_manager.h"
#include "duel/computer_opponent_profile.h"
#include "duel_net/participants_data.h"
#include "matchmaking/photon_manager.h"
#include "menu/ui_manager.h"
#include "shop/local_player_inventory.h"

namespace dustup {

using scene_objects::SetLabel;
using scene_objects::Show;

namespace {

std::string StatisticName(LeaderboardType type) { return type == LeaderboardType::Silver ? "Silver" : "Kills"; }

}  // namespace

// --- The local player's statistics ---

void PlayFabManager::UpdatePlayerStats(const std::vector<std::pair<std::string, int>>& _list) {
  platform::UpdatePlayerStatisticsRequest request;
  for (const auto& [name, value] : _list) request.Statistics.push_back({name, value});
  Send(&platform::BackendClient::UpdatePlayerStatistics, request,
       &PlayFabManager::UpdatePlayerStatsSuccess, &PlayFabManager::UpdatePlayerStatsFailed);
}

void PlayFabManager::UpdatePlayerStatsSuccess(const platform::UpdatePlayerStatisticsResult&) {
  world().log().Log("UpdatePlayerStatsSuccess");
}

void PlayFabManager::UpdatePlayerStatsFailed(const platform::BackendError& _error) {
  LogFailure("UpdatePlayerStatsFailed: ", _error);
  StandardErrorReaction(_error);
}

void PlayFabManager::FillLocalParticipantData() {
  ParticipantsData* participants = ParticipantsData::instance();
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  if (participants && inventory) {
    Participant& local = participants->LocalPlayer;
    local.selectedGun = inventory->CurrentSelectedGun;
    local.selectedCharacter = inventory->CurrentSelectedCharacter;
    local.Hat = inventory->CurrentSelectedHat;
    local.Head = inventory->CurrentSelectedHead;
    local.Shirt = inventory->CurrentSelectedShirt;
    local.Pants = inventory->CurrentSelectedPants;
    local.Boots = inventory->CurrentSelectedBoot;
    local.TotalHealth = inventory->GetTotalHealth();
    local.TotalDamage = inventory->CurrentTotalDamage;
    local.Gender = SelectedGender;
    local.silverCount = inventory->GetCurrencyBalance(ShopData::CurrencyType::Cash);
    local.goldCount = inventory->GetCurrencyBalance(ShopData::CurrencyType::Gold);
  }
  GetPlayerStats({"Kills", "Deaths", "FastestKill"});
}

void PlayFabManager::GetPlayerStats(const std::vector<std::string>& _list) {
  Send(&platform::BackendClient::GetPlayerStatistics, {_list},
       &PlayFabManager::GetPlayerStatsSuccess, &PlayFabManager::GetPlayerStatsFailed);
}

void PlayFabManager::GetPlayerStatsSuccess(const platform::GetPlayerStatisticsResult& _result) {
  world().log().Log("GetPlayerStatsSuccess");
  ParticipantsData* participants = ParticipantsData::instance();
  if (!participants) return;
  Participant& local = participants->LocalPlayer;
  for (const auto& s : _result.Statistics) {
    if (s.StatisticName == "Kills") local.kills = s.Value;
    else if (s.StatisticName == "Deaths") local.deaths = s.Value;
    else if (s.StatisticName == "FastestKill") local.fastestKill = statistics_encoding::DecodeFastestKill(s.Value);
  }
  participants->UpdateLocalPlayerVSData();
  if (PhotonManager* photon = PhotonManager::instance()) photon->MatchMakingDispatch();
}

void PlayFabManager::GetPlayerStatsFailed(const platform::BackendError& _error) {
  LogFailure("GetPlayerStatsFailed: ", _error);
  StandardErrorReaction(_error);
}

// --- Leaderboards ---

void PlayFabManager::GetGlobalLeaderboard(const std::string& _statsName) {
  const LeaderboardType type = LeaderboardReadState::TypeOf(_statsName);
  if (type != LeaderboardType::none) Leaderboards.CurrentLeaderboardType = type;
  if (type == LeaderboardType::Kills) Leaderboards.BeginPass();
  platform::GetLeaderboardRequest request;
  request.StatisticName = _statsName;
  request.StartPosition = 0;
  request.MaxResultsCount = LeaderboardRecordsLimit;
  Send(&platform::BackendClient::GetLeaderboard, request,
       &PlayFabManager::GetGlobalLeaderboardSuccess, &PlayFabManager::GetGlobalLeaderboardFailed);
}

void PlayFabManager::GetGlobalLeaderboardSuccess(const platform::GetLeaderboardResult& _result) {
  world().log().Log("GetGlobalLeaderboardSuccess");
  // The follow-up reads depend on which rows the screen would show.
  Leaderboards.TopRowsArrived(Leaderboards.CurrentLeaderboardType, _result.Leaderboard, PlayfabPlayerID);
  if (Leaderboards.ShouldReadSilverTop()) {
    GetGlobalLeaderboard("Silver");
    return;
  }
  if (!Leaderboards.SilverRowsShown) {
    world().log().Log("GetGlobalLeaderboardSuccess: the Silver leaderboard is still empty; it is not read again");
  }
  const LeaderboardType row = Leaderboards.NextPlayerRowToRead();
  if (row != LeaderboardType::none) {
    Leaderboards.CurrentLeaderboardTypePlayer = row;
    GetPlayerLeaderboard(StatisticName(row));
  }
  CheckForTitleNews();
}

void PlayFabManager::GetGlobalLeaderboardFailed(const platform::BackendError& _error) {
  LogFailure("GetGlobalLeaderboardFailed: ", _error);
  StandardErrorReaction(_error);
}

void PlayFabManager::GetPlayerLeaderboard(const std::string& _statName) {
  platform::GetLeaderboardAroundPlayerRequest request;
  request.StatisticName = _statName;
  request.PlayFabId = PlayfabPlayerID;
  request.MaxResultsCount = LeaderboardRecordsLimit;
  Send(&platform::BackendClient::GetLeaderboardAroundPlayer, request,
       &PlayFabManager::GetPlayerLeaderboardSuccess, &PlayFabManager::GetPlayerLeaderboardFailed);
}

void PlayFabManager::GetPlayerLeaderboardSuccess(const platform::GetLeaderboardAroundPlayerResult& _result) {
  world().log().Log("GetPlayerLeaderboardSuccess " + std::to_string(_result.Leaderboard.size()));
  for (const auto& entry : _result.Leaderboard) {
    if (!PlayfabPlayerID.empty() && entry.PlayFabId.find(PlayfabPlayerID) != std::string::npos) {
      Leaderboards.PlayerRowShown(Leaderboards.CurrentLeaderboardTypePlayer);
    }
  }
  if (Leaderboards.ShouldReadSilverPlayerRow()) {
    Leaderboards.CurrentLeaderboardTypePlayer = LeaderboardType::Silver;
    GetPlayerLeaderboard("Silver");
  }
}

void PlayFabManager::GetPlayerLeaderboardFailed(const platform::BackendError& _error) {
  LogFailure("GetPlayerLeaderboardFailed: ", _error);
  StandardErrorReaction(_error);
}

// --- Other players ---

void PlayFabManager::GetOtherPlayerStats(const std::string& _playfabID) {
  Show(PlayerInfoPopupObject, true);
  platform::GetPlayerCombinedInfoRequest request;
  request.PlayFabId = _playfabID;
  request.InfoRequestParameters.GetPlayerProfile = true;
  request.InfoRequestParameters.GetPlayerStatistics = true;
  request.InfoRequestParameters.PlayerStatisticNames = {"Kills",  "Deaths",      "FastestKill",
                                                        "Silver", "TotalHealth", "TotalDamage"};
  Send(&platform::BackendClient::GetPlayerCombinedInfo, request,
       &PlayFabManager::GetOtherPlayerStatsSuccess, &PlayFabManager::GetOtherPlayerStatsFailed);
}

void PlayFabManager::GetOtherPlayerStatsSuccess(const platform::GetPlayerCombinedInfoResult& _result) {
  world().log().Log("GetOtherPlayerStatsSuccess");
  const auto& statistics = _result.InfoResultPayload.PlayerStatistics;
  for (const auto& s : statistics) world().log().Log("stats: " + std::to_string(s.Value));
  LastOtherPlayer.Stats = statistics_encoding::ReadOtherPlayerStats(statistics);
  LastOtherPlayer.PlayerID = _result.PlayFabId;
}

void PlayFabManager::GetOtherPlayerStatsFailed(const platform::BackendError& _error) {
  LogFailure("GetOtherPlayerStatsFailed: ", _error);
  StandardErrorReaction(_error);
}

void PlayFabManager::GetPlayerInfoByDisplayName(const std::string& _playerDisplayName) {
  platform::GetAccountInfoRequest request;
  request.TitleDisplayName = _playerDisplayName;
  Send(&platform::BackendClient::GetAccountInfo, request,
       &PlayFabManager::GetPlayerInfoByDisplayNameSuccess, &PlayFabManager::GetPlayerInfoByDisplayNameFailed);
}

void PlayFabManager::GetPlayerInfoByDisplayNameSuccess(const platform::GetAccountInfoResult& _result) {
  world().log().Log("GetPlayerInfoByDisplayNameSuccess");
  GetOtherPlayerStats(_result.AccountInfo.PlayFabId);
}

void PlayFabManager::GetPlayerInfoByDisplayNameFailed(const platform::BackendError& _error) {
  LogFailure("GetPlayerInfoByDisplayNameFailed: ", _error);
}

void PlayFabManager::GetStrangerUserAccountInfo(const std::string& _displayName) {
  if (text_values::ShorterThanUtf16Units(_displayName, 4)) return;
  platform::GetAccountInfoRequest request;
  request.TitleDisplayName = _displayName;
  Send(&platform::BackendClient::GetAccountInfo, request,
       &PlayFabManager::GetStrangerUserAccountInfoSuccess, &PlayFabManager::GetStrangerUserAccountInfoFailed);
}

void PlayFabManager::GetStrangerUserAccountInfoSuccess(const platform::GetAccountInfoResult& _result) {
  world().log().Log("GetStrangerUserAccountInfoSuccess display name: " + _result.AccountInfo.TitleInfo.DisplayName);
}

void PlayFabManager::GetStrangerUserAccountInfoFailed(const platform::BackendError& _error) {
  LogFailure("GetStrangerUserAccountInfoFailed: ", _error);
  switch (_error.Error) {
    case platform::BackendErrorCode::AccountNotFound:
      break;
    case platform::BackendErrorCode::ServiceUnavailable: ShowNoInternet(); break;
    default:
      ShowSomethingWentWrong();
      HideSemiFullLoading();
      break;
  }
}

// --- The computer opponent ---

void PlayFabManager::GetAIPlayerData(const std::string& _AIPlayfabID) {
  platform::GetPlayerCombinedInfoRequest request;
  request.PlayFabId = _AIPlayfabID;
  auto& params = request.InfoRequestParameters;
  params.GetPlayerProfile = true;
  params.GetPlayerStatistics = true;
  params.GetUserVirtualCurrency = true;
  params.GetUserAccountInfo = true;
  params.GetUserData = true;
  params.GetUserInventory = true;
  Send(&platform::BackendClient::GetPlayerCombinedInfo, request,
       &PlayFabManager::GetAIPlayerDataSuccess, &PlayFabManager::GetAIPlayerFailed);
}

void PlayFabManager::GetAIPlayerDataSuccess(const platform::GetPlayerCombinedInfoResult& _result) {
  engine::DebugLog& log = world().log();
  log.Log("GetAIPlayerDataSuccess");
  std::vector<std::string> problems;
  std::vector<std::string> statLines;
  ComputerOpponentProfile profile = ReadComputerOpponentProfile(_result, problems, statLines);
  for (const auto& line : statLines) log.Log(line);
  const ShopData* catalog = ShopData::instance();
  const bool playable = catalog && ResolveComputerOpponentItems(profile, *catalog, problems);
  for (const auto& problem : problems) log.Log("GetAIPlayerDataSuccess: " + problem);
  if (!playable) {
    // Half an opponent would leave the search hanging on the versus screen; the player
    // is told instead, as for a failed read.
    log.Log("GetAIPlayerDataSuccess: the computer opponent " + profile.playfabID + " cannot be played");
    ShowSomethingWentWrong();
    HideSemiFullLoading();
    return;
  }
  if (AIManager* ai = AIManager::instance()) {
    const ComputerOpponentProfile& p = profile;
    ai->FillActiveAIData(p.playfabID, p.displayName, p.characterID, p.gunID, p.kills, p.deaths, p.fastestKill,
                         p.silver, p.gold, p.accuracyProp, p.maxKill, p.minKill, p.decRatio, p.hatID, p.headID,
                         p.shirtID, p.pantsID, p.bootsID, p.health, p.damage, p.gender);
  }
}

void PlayFabManager::GetAIPlayerFailed(const platform::BackendError& _error) {
  LogFailure("GetAIPlayerFailed: ", _error);
  StandardErrorReaction(_error);
}

}  // namespace dustup
