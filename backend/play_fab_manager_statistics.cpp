/*
 * Moves player statistics between the backend and the data a duel is set up from. For the local
 * player, FillLocalParticipantData copies the equipment and balances, then requests the
 * statistics; their arrival completes the participant, refreshes the versus data and sets
 * matchmaking going. For a computer opponent, one combined request brings the whole profile, which
 * is read, checked against the shop catalog and handed to AIManager only if it can be played.
 * Failures are logged and passed to the common error reaction, and matchmaking is not dispatched
 * from them.
 */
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

// --- The local player's statistics ---

void PlayFabManager::UpdatePlayerStats(const std::vector<std::pair<std::string, int>>& _list) {
  platform::UpdatePlayerStatisticsRequest request;
  // The pairs travel together in one request and in the order given; a name that occurs twice is
  // sent twice.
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

// First half of preparing the local participant: what the device already knows is copied here, and
// GetPlayerStatsSuccess adds the kills, deaths and fastest kill later.
void PlayFabManager::FillLocalParticipantData() {
  ParticipantsData* participants = ParticipantsData::instance();
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  // Both objects are needed for the copy. If either is missing the fields stay as they are, yet
  // the statistics are still requested below.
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
  // These names must match the ones GetPlayerStatsSuccess compares against; a name changed on one
  // side alone would leave its field unfilled.
  GetPlayerStats({"Kills", "Deaths", "FastestKill"});
}

void PlayFabManager::GetPlayerStats(const std::vector<std::string>& _list) {
  Send(&platform::BackendClient::GetPlayerStatistics, {_list},
       &PlayFabManager::GetPlayerStatsSuccess, &PlayFabManager::GetPlayerStatsFailed);
}

// Does more than store numbers: success also moves matchmaking on, so a call to GetPlayerStats is
// not a plain read. Without ParticipantsData it stops early and nothing is dispatched.
void PlayFabManager::GetPlayerStatsSuccess(const platform::GetPlayerStatisticsResult& _result) {
  world().log().Log("GetPlayerStatsSuccess");
  ParticipantsData* participants = ParticipantsData::instance();
  if (!participants) return;
  Participant& local = participants->LocalPlayer;
  // A statistic missing from the answer leaves the participant's earlier value in place. The
  // fastest kill arrives in hundredths of a second, so 57 becomes 0.57 s.
  for (const auto& s : _result.Statistics) {
    if (s.StatisticName == "Kills") local.kills = s.Value;
    else if (s.StatisticName == "Deaths") local.deaths = s.Value;
    else if (s.StatisticName == "FastestKill") local.fastestKill = statistics_encoding::DecodeFastestKill(s.Value);
  }
  // The versus data is refreshed before the dispatch, so that matchmaking starts with the
  // statistics just stored.
  participants->UpdateLocalPlayerVSData();
  if (PhotonManager* photon = PhotonManager::instance()) photon->MatchMakingDispatch();
}

void PlayFabManager::GetPlayerStatsFailed(const platform::BackendError& _error) {
  LogFailure("GetPlayerStatsFailed: ", _error);
  StandardErrorReaction(_error);
}

// --- The computer opponent ---

void PlayFabManager::GetAIPlayerData(const std::string& _AIPlayfabID) {
  platform::GetPlayerCombinedInfoRequest request;
  request.PlayFabId = _AIPlayfabID;
  auto& params = request.InfoRequestParameters;
  // One request asks for all the parts together, so the opponent's profile is built from a single
  // answer instead of several handlers that would have to wait for each other.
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
  // The reader and the item check both add to `problems`, which is logged in one go whether or not
  // the opponent turns out playable.
  std::vector<std::string> problems;
  std::vector<std::string> statLines;
  ComputerOpponentProfile profile = ReadComputerOpponentProfile(_result, problems, statLines);
  for (const auto& line : statLines) log.Log(line);
  const ShopData* catalog = ShopData::instance();
  // Without a catalog the items cannot be resolved, so the check is skipped and the opponent
  // counts as unplayable.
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
    // The values are matched by position alone, so this list must follow the parameter order of
    // FillActiveAIData exactly.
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
