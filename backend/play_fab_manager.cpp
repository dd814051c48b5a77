#include "backend/play_fab_manager.h"

#include "common/scene_objects.h"
#include "matchmaking/photon_manager.h"

#include "backend/text_values.h"
#include "backend/title_configuration.h"
#include "duel_net/participants_data.h"
#include "menu/ui_manager.h"
#include "platform/backend_client/backend_json.h"
#include "platform/realtime/realtime_client.h"

namespace dustup {

using scene_objects::SetLabel;
using scene_objects::Show;

void PlayFabManager::AwakeInstance() { world().DontDestroyOnLoad(gameObject()); }

void PlayFabManager::Start() { Login(); }

// Can return null, after logging it; callers have to check, as Login does.
platform::BackendClient* PlayFabManager::Client() {
  platform::BackendClient* client = world().Service<platform::BackendClient>();
  if (!client) world().log().Log("PlayFabManager: this phone has no backend client");
  return client;
}

platform::BackendClient::ErrorHandler PlayFabManager::BindError(
    void (PlayFabManager::*method)(const platform::BackendError&)) {
  // The handler holds a Ref instead of `this`, because an answer may come after the component is
  // gone. In that case get() gives null and the error is dropped.
  engine::Ref<PlayFabManager> self = RefTo<PlayFabManager>();
  return [self, method](const platform::BackendError& error) {
    if (PlayFabManager* live = self.get()) (live->*method)(error);
  };
}

void PlayFabManager::LogFailure(const char* prefix, const platform::BackendError& error) {
  world().log().Log(std::string(prefix) + error.GenerateErrorReport());
}

void PlayFabManager::ShowNoInternet() { Show(NoInternetPopup, true); }

void PlayFabManager::ShowSomethingWentWrong() { Show(SomethingWentWrongPopup, true); }

void PlayFabManager::HideSemiFullLoading() {
  // There may be no UIManager at the moment an answer arrives, so it is looked up and tested each
  // time rather than kept.
  if (UIManager* ui = UIManager::instance()) Show(ui->SemiFullLoading, false);
}

void PlayFabManager::StandardErrorReaction(const platform::BackendError& _error) {
  // With the service unavailable only the no-internet popup is shown and SemiFullLoading is left
  // as it is; other errors also take that cover away.
  if (_error.Error == platform::BackendErrorCode::ServiceUnavailable) {
    ShowNoInternet();
    return;
  }
  ShowSomethingWentWrong();
  HideSemiFullLoading();
}

bool PlayFabManager::IsPlayfabAndPhotonConnected() const {
  // The answer rests on the realtime client alone, and is false when the world has none.
  const platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
  return realtime && realtime->IsConnectedAndReady();
}

// --- Login ---

void PlayFabManager::Login() {
  platform::BackendClient* client = Client();
  if (!client) return;
  // A title id already set on the client wins over PlayfabTitleID.
  if (client->TitleId().empty()) client->SetTitleId(PlayfabTitleID);
  platform::LoginWithDeviceIdRequest request;
  request.DeviceId = world().options().deviceId;
  // A device id the backend does not know gets an account instead of an error; OnLoginSuccess sees
  // this in NewlyCreated.
  request.CreateAccount = true;
  Send(&platform::BackendClient::LoginWithDeviceId, request,
       &PlayFabManager::OnLoginSuccess, &PlayFabManager::OnLoginFailure);
}

void PlayFabManager::OnLoginSuccess(const platform::LoginResult& _result) {
  world().log().Log("OnLoginSuccess: " + platform::ToText(_result));
  world().log().Log("Game Version: " + world().ApplicationVersion());
  if (_result.NewlyCreated) {
    isNew = true;
    // A new account has no saved choices yet, so it is given the default gun and character and the
    // "noads" flag. Login goes on below without using the outcome of this update.
    UpdateUserData({{"CGID", DefaultGunItemID}, {"CCID", DefaultCharacterItemID}, {"noads", "false"}});
    if (UIManager* ui = UIManager::instance()) Show(ui->DisplayNamePopup, true);
  }
  // Has to be stored before the token is requested, since AuthenticateWithPhoton sends it as the
  // user name.
  PlayfabPlayerID = _result.PlayFabId;
  if (ParticipantsData* participants = ParticipantsData::instance()) {
    participants->LocalPlayer.playfabID = _result.PlayFabId;
  }
  Send(&platform::BackendClient::GetRealtimeAuthenticationToken, {RealtimeApplicationId},
       &PlayFabManager::AuthenticateWithPhoton, &PlayFabManager::OnPlayfabError);
}

void PlayFabManager::OnLoginFailure(const platform::BackendError& _error) {
  LogFailure("OnLoginFailure: ", _error);
  // Differs from StandardErrorReaction by the ban popup. A banned player, like one without a
  // connection, keeps the loading cover, as there is nothing to go on to.
  switch (_error.Error) {
    case platform::BackendErrorCode::ServiceUnavailable: ShowNoInternet(); break;
    case platform::BackendErrorCode::AccountBanned: Show(BanPopup, true); break;
    default:
      ShowSomethingWentWrong();
      HideSemiFullLoading();
      break;
  }
}

void PlayFabManager::AuthenticateWithPhoton(const platform::GetRealtimeAuthenticationTokenResult& _result) {
  // The token admits this player to the realtime service; it is a secret and never logged.
  world().log().Log("AuthenticateWithPhoton: realtime token obtained");
  if (platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>()) {
    platform::AuthenticationValues values;
    values.AuthType = 0;
    values.Parameters = {{"username", PlayfabPlayerID}, {"token", _result.AuthenticationToken}};
    values.SessionKey = _result.SessionKey;
    realtime->SetAuthValues(values);
  }
  if (PhotonManager* photon = PhotonManager::instance()) photon->ConnectToPhotonMasterUsingSettings();
  GetCatalogItems("guns");
}

void PlayFabManager::OnPlayfabError(const platform::BackendError& _error) {
  LogFailure("Playfab Error: ", _error);
  StandardErrorReaction(_error);
}

// --- Step 6: the account's display name ---

void PlayFabManager::GetLocalUserAccountInfo() {
  platform::GetAccountInfoRequest request;
  request.PlayFabId = PlayfabPlayerID;
  Send(&platform::BackendClient::GetAccountInfo, request,
       &PlayFabManager::GetLocalUserAccountInfoSuccess, &PlayFabManager::GetLocalUserAccountInfoFailed);
}

void PlayFabManager::GetLocalUserAccountInfoSuccess(const platform::GetAccountInfoResult& _result) {
  const std::string& name = _result.AccountInfo.TitleInfo.DisplayName;
  // Counted in UTF-16 units, so "ab" is too short, as is an empty name, while "abc" passes. A
  // short name opens the name popup and is not stored as PlayerDisplayName.
  if (text_values::ShorterThanUtf16Units(name, 3)) {
    if (UIManager* ui = UIManager::instance()) Show(ui->DisplayNamePopup, true);
  } else {
    PlayerDisplayName = name;
    if (ParticipantsData* participants = ParticipantsData::instance()) participants->LocalPlayer.name = name;
  }
  // Runs in both cases: loading does not wait for the player to choose a name.
  GetTitleData(StartupTitleDataKeys());
}

void PlayFabManager::GetLocalUserAccountInfoFailed(const platform::BackendError& _error) {
  LogFailure("GetLocalUserAccountInfoFailed: ", _error);
  StandardErrorReaction(_error);
}

// --- Step 8: the version lock ---

void PlayFabManager::ValidateVersion() {
  if (IsVersionLocked) {
    // PlayfabLiveVersion is searched for the running version, so it can hold several: "1.2 1.3"
    // admits both 1.2 and 1.3. On a mismatch the return keeps the leaderboard request, and with it
    // the rest of start-up, from being made.
    if (PlayfabLiveVersion.find(world().ApplicationVersion()) == std::string::npos) {
      Show(UpdateGamePopup, true);
      world().log().Log("Incorrect Version Display Update Game Popup");
      return;
    }
    world().log().Log("Correct Version");
  }
  GetGlobalLeaderboard("Kills");
}

// --- Step 10: the title news ---

void PlayFabManager::CheckForTitleNews() {
  platform::GetTitleNewsRequest request;
  // Asks for a single item, as the popup has room for one title and one body.
  request.Count = 1;
  Send(&platform::BackendClient::GetTitleNews, request,
       &PlayFabManager::CheckTitleNewsSuccess, &PlayFabManager::CheckTitleNewsFailed);
}

void PlayFabManager::CheckTitleNewsSuccess(const platform::GetTitleNewsResult& _result) {
  engine::DebugLog& log = world().log();
  log.Log("CheckTitleNewsSuccess");
  if (_result.News.empty()) {
    log.Log("No News");
    Show(TitleNewsPopup, false);
  } else {
    log.Log("There is a news");
  }
  for (const auto& item : _result.News) {
    log.Log("News Id: " + item.NewsId);
    log.Log("Title: " + item.Title);
    log.Log("Body: " + item.Body);
    // The news is logged in any case but shown only when "Tut" is 1. The log gets the raw text and
    // the labels the shaped one. Were there several items, they would share the same labels and
    // the last would stay.
    if (world().settings().GetInt("Tut") == 1) {
      if (TitleNewsTitleText) TitleNewsTitleText->text = world().Shape(item.Title);
      if (TitleNewsBodyText) TitleNewsBodyText->text = world().Shape(item.Body);
      Show(TitleNewsPopup, true);
    }
  }
  // Both steps follow with or without news, so an empty list does not hold up the end of loading.
  GetFriendList();
  Invoke("LoadingOff", 0.5f);
}

void PlayFabManager::CheckTitleNewsFailed(const platform::BackendError& _error) {
  LogFailure("CheckTitleNewsFailed: ", _error);
  StandardErrorReaction(_error);
}

// --- Step 12: the end of loading ---

void PlayFabManager::LoadingOff() {
  // Called by name through Invoke in CheckTitleNewsSuccess, so renaming this method means changing
  // that string too. Chat and missions start even when there is no UIManager to hide the loading
  // screen.
  if (UIManager* ui = UIManager::instance()) Show(ui->Loading, false);
  StartGlobalChat();
  GetMissionsData();
}

// The dustup:: prefix is needed: without it the name would find this method again and call itself
// without end.
const std::vector<std::string>& PlayFabManager::StartupTitleDataKeys() { return dustup::StartupTitleDataKeys(); }

const std::vector<std::string>& PlayFabManager::StartupUserDataKeys() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::string> keys{"CGID", "CCID", "CBID",   "CHDID",  "CHID", "CPID",
                                             "CSID", "Health", "HP", "Damage", "Gender", "noads"};
  return keys;
}

}  // namespace dustup
