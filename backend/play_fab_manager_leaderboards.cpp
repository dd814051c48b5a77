/*
 * Reads the Kills and Silver rankings and looks up other players for the info popup and the
 * friends screen. Each request names a success and a failure handler, and the ranking handlers
 * send the next read themselves: Kills top rows, Silver top rows if needed, then the player's own
 * rows. A ranking handler takes its statistic from the shared Leaderboards state, not from the
 * reply, so that state is set before a request is sent. A player search by name first resolves the
 * name to an id and then either loads that player's statistics or offers the account as a
 * stranger.
 */
#include "backend/play_fab_manager.h"

#include "backend/statistics_encoding.h"
#include "backend/text_values.h"
#include "common/scene_objects.h"
#include "menu/ui_manager.h"
#include "progression/leaderboard_manager.h"
#include "progression/player_info_popup.h"
#include "social/friends_manager.h"

namespace dustup {

using scene_objects::Show;

namespace {

// Every type but Silver gives "Kills", none included, so the caller rules out none before asking
// for a name.
std::string StatisticName(LeaderboardType type) { return type == LeaderboardType::Silver ? "Silver" : "Kills"; }

// Translates the backend state's type into the screen's own enum. The return after the switch
// covers none and keeps a defined result for any value outside the cases.
LeaderboardManager::LeaderboardTypePlayer PlayerRowKind(LeaderboardType type) {
  switch (type) {
    case LeaderboardType::Kills: return LeaderboardManager::LeaderboardTypePlayer::Kills;
    case LeaderboardType::Silver: return LeaderboardManager::LeaderboardTypePlayer::Silver;
    case LeaderboardType::none: break;
  }
  return LeaderboardManager::LeaderboardTypePlayer::none;
}

// The friends screen's no-result state of a search.
void ShowNoSearchResult() {
  if (FriendsManager* friends = FriendsManager::instance()) {
    Show(friends->FriendsLoading, false);
    Show(friends->NoResultSearchObject, true);
  }
}

}  // namespace

// --- Leaderboards ---

void PlayFabManager::GetGlobalLeaderboard(const std::string& _statsName) {
  const LeaderboardType type = LeaderboardReadState::TypeOf(_statsName);
  // GetGlobalLeaderboardSuccess files the rows under this field, so it has to be set before the
  // request goes out.
  if (type != LeaderboardType::none) Leaderboards.CurrentLeaderboardType = type;
  // Only a Kills read opens a pass. The Silver read started by the success handler continues the
  // same pass.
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
  // The follow-up reads depend on which rows the screen shows.
  Leaderboards.TopRowsArrived(Leaderboards.CurrentLeaderboardType, _result.Leaderboard, PlayfabPlayerID);
  // Without a screen nothing is drawn, but the decisions about further reads below are still made.
  if (LeaderboardManager* screen = LeaderboardManager::instance()) {
    screen->CurrentLeaderboardType = Leaderboards.CurrentLeaderboardType;
    screen->RefreshLeaderboard(Leaderboards.CurrentLeaderboardType, _result.Leaderboard);
    // Comes after RefreshLeaderboard, so that the questions asked below are answered from the
    // screen as it stands after the redraw.
    Leaderboards.TakeScreenState(*screen);
  }
  // The Silver reply comes back into this same handler, so the return leaves the player rows and
  // the title news to that second run.
  if (Leaderboards.ShouldReadSilverTop()) {
    GetGlobalLeaderboard("Silver");
    return;
  }
  if (!Leaderboards.SilverRowsShown) {
    world().log().Log("GetGlobalLeaderboardSuccess: the Silver leaderboard is still empty; it is not read again");
  }
  // The type none means that no player row has to be read, and the handler goes straight on to the
  // news.
  const LeaderboardType row = Leaderboards.NextPlayerRowToRead();
  if (row != LeaderboardType::none) {
    Leaderboards.CurrentLeaderboardTypePlayer = row;
    if (LeaderboardManager* screen = LeaderboardManager::instance()) screen->CurrentLeaderboardTypePlayer = PlayerRowKind(row);
    GetPlayerLeaderboard(StatisticName(row));
  }
  // Does not wait for the player row: that request has only been sent at this point, and its reply
  // is handled separately.
  CheckForTitleNews();
}

// Starts no follow-up read itself, so the player rows and the title news are not requested from
// here.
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

// The reply holds the player's neighbours in the ranking as well, so the loop picks out the
// player's own entry by id. An absent entry leaves the screen's player row as it was.
void PlayFabManager::GetPlayerLeaderboardSuccess(const platform::GetLeaderboardAroundPlayerResult& _result) {
  world().log().Log("GetPlayerLeaderboardSuccess " + std::to_string(_result.Leaderboard.size()));
  for (const auto& entry : _result.Leaderboard) {
    // The test for an empty id matters because find("") returns 0 on any string, which would make
    // every neighbour's row count as the player's.
    if (!PlayfabPlayerID.empty() && entry.PlayFabId.find(PlayfabPlayerID) != std::string::npos) {
      Leaderboards.PlayerRowShown(Leaderboards.CurrentLeaderboardTypePlayer);
      if (LeaderboardManager* screen = LeaderboardManager::instance()) {
        screen->FillPlayerOut(PlayerRowKind(Leaderboards.CurrentLeaderboardTypePlayer), entry);
      }
    }
  }
  // Asked after PlayerRowShown has recorded the row just filled. The type is switched to Silver
  // before sending, because the next run of this handler reads it to know which row it fills.
  if (Leaderboards.ShouldReadSilverPlayerRow()) {
    Leaderboards.CurrentLeaderboardTypePlayer = LeaderboardType::Silver;
    if (LeaderboardManager* screen = LeaderboardManager::instance()) {
      screen->CurrentLeaderboardTypePlayer = LeaderboardManager::LeaderboardTypePlayer::Silver;
    }
    GetPlayerLeaderboard("Silver");
  }
}

void PlayFabManager::GetPlayerLeaderboardFailed(const platform::BackendError& _error) {
  LogFailure("GetPlayerLeaderboardFailed: ", _error);
  StandardErrorReaction(_error);
}

// --- Other players ---

void PlayFabManager::GetOtherPlayerStats(const std::string& _playfabID) {
  // The popup opens before the request is sent; its data follows when GetOtherPlayerStatsSuccess
  // calls FillData.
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
  // Stored before the popup is looked for, so LastOtherPlayer is up to date even when there is no
  // popup to fill.
  LastOtherPlayer.Stats = statistics_encoding::ReadOtherPlayerStats(statistics);
  LastOtherPlayer.PlayerID = _result.PlayFabId;
  PlayerInfoPopup* popup = PlayerInfoPopupObject ? PlayerInfoPopupObject->GetComponent<PlayerInfoPopup>() : nullptr;
  if (!popup) return;
  const statistics_encoding::OtherPlayerStats& st = LastOtherPlayer.Stats;
  // The profile is optional in the reply; without one the popup gets an empty name but still shows
  // the statistics.
  popup->FillData(_result.PlayFabId, _result.InfoResultPayload.PlayerProfile ? _result.InfoResultPayload.PlayerProfile->DisplayName : std::string(), st.kills, st.deaths,
                  st.fastestKill, st.silver, st.totalHealth, st.totalDamage);
}

void PlayFabManager::GetOtherPlayerStatsFailed(const platform::BackendError& _error) {
  LogFailure("GetOtherPlayerStatsFailed: ", _error);
  StandardErrorReaction(_error);
}

// First of two steps: the backend resolves the display name to an account, and the success handler
// passes that account's id to GetOtherPlayerStats.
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

// The popup has not been opened by this lookup yet, since GetOtherPlayerStats does that, so there
// is nothing to close.
void PlayFabManager::GetPlayerInfoByDisplayNameFailed(const platform::BackendError& _error) {
  LogFailure("GetPlayerInfoByDisplayNameFailed: ", _error);
}

void PlayFabManager::GetStrangerUserAccountInfo(const std::string& _displayName) {
  // A name such as "Bob", with 3 units, returns here without a request or a change on screen;
  // "Anna", with 4, is sent.
  if (text_values::ShorterThanUtf16Units(_displayName, 4)) return;
  platform::GetAccountInfoRequest request;
  request.TitleDisplayName = _displayName;
  Send(&platform::BackendClient::GetAccountInfo, request,
       &PlayFabManager::GetStrangerUserAccountInfoSuccess, &PlayFabManager::GetStrangerUserAccountInfoFailed);
}

void PlayFabManager::GetStrangerUserAccountInfoSuccess(const platform::GetAccountInfoResult& _result) {
  const platform::UserAccountInfo& found = _result.AccountInfo;
  world().log().Log("GetStrangerUserAccountInfoSuccess display name: " + found.TitleInfo.DisplayName);
  FriendsManager* friends = FriendsManager::instance();
  if (friends) friends->ClearSearch();
  // With no own id known yet the account counts as somebody else, because searching for an empty
  // id would match every account.
  const bool isSelf = PlayfabPlayerID.empty() ? false : found.PlayFabId.find(PlayfabPlayerID) != std::string::npos;
  const bool isFriend = friends && friends->IsFriend(found.PlayFabId);
  // Only an account that is neither the player nor a friend is offered as a stranger. The others
  // end in the no-result state, as if nothing had been found.
  if (!isSelf && !isFriend && friends) {
    friends->CreateStranger(found.TitleInfo.DisplayName, found.PlayFabId);
    return;
  }
  ShowNoSearchResult();
}

void PlayFabManager::GetStrangerUserAccountInfoFailed(const platform::BackendError& _error) {
  LogFailure("GetStrangerUserAccountInfoFailed: ", _error);
  if (FriendsManager* friends = FriendsManager::instance()) friends->ClearSearch();
  switch (_error.Error) {
    // An unknown name is an ordinary outcome of a search, so it gets the no-result state instead
    // of an error message.
    case platform::BackendErrorCode::AccountNotFound: ShowNoSearchResult(); break;
    case platform::BackendErrorCode::ServiceUnavailable: ShowNoInternet(); break;
    default:
      ShowSomethingWentWrong();
      HideSemiFullLoading();
      break;
  }
}

}  // namespace dustup
