#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/statistics_encoding.h"
#include "common/scheduled_methods.h"
#include "common/single_instance.h"
#include "platform/backend_client/backend_client.h"
#include "platform/engine/ui.h"
#include "progression/leaderboard_read_state.h"
#include "progression/other_player_profile.h"
#include "progression/spinner_values.h"
#include "shop/shop_data.h"
#include "social/cloud_push_type.h"

namespace dustup {

// The game's only client of the backend: the device login, the realtime token, the
// start-up chain of reads (catalogs, inventory, player data, account, title data,
// version, leaderboards, news, friends, missions) and every backend write the rest of
// the game asks for. Long-lived: created with the menu scene, kept across loads.
//
// Every request names two of the methods below; exactly one of them runs later on the
// main loop. The context of a pending request lives in one field per kind, so a second
// request of the same kind replaces the first one's context.
class PlayFabManager : public SingleInstance<PlayFabManager> {
 public:
  using Object = engine::Ref<engine::GameObject>;
  using Label = engine::Ref<engine::Text>;

  // --- Settings and state, in the order the scene knows them ---
  std::string DefaultGunItemID;
  std::string DefaultCharacterItemID;
  std::string DefaultHatMaleItemID, DefaultHeadMaleItemID, DefaultShirtMaleItemID,
      DefaultPantsMaleItemID, DefaultBootsMaleItemID;
  int DefaultHealth = 1000;
  int DefaultDamage = 200;
  std::string DefaultHatFemaleItemID, DefaultHeadFemaleItemID, DefaultShirtFemaleItemID,
      DefaultPantsFemaleItemID, DefaultBootsFemaleItemID;
  std::string PlayfabTitleID;
  std::string PlayfabPlayerID;
  std::string PlayerDisplayName;
  std::string OneSignalAppId;
  bool IsFees = false;
  bool IsWinnings = false;
  bool IsMissions = false;
  int LeaderboardRecordsLimit = 50;
  std::string PlayfabLiveVersion;
  bool IsVersionLocked = false;
  Object UpdateGamePopup, BanPopup, TitleNewsPopup;
  Label TitleNewsBodyText, TitleNewsTitleText;
  Object NoInternetPopup, SomethingWentWrongPopup, PlayerInfoPopupObject;
  std::string pushToken, lastMsg;
  bool NoAds = false;
  bool ProHasCursor = true;
  bool isSideItemsLoaded = false;
  int ChallengesPlayed = 1;
  bool IsGlobalChat = true;
  std::string SelectedGender;
  bool isNew = false;
  Object returnToSuccessPurchase;
  std::string targetfriendID;
  int c_silver = 0, c_gold = 0;
  bool isPresetsAfterDestroy = false;
  // The mission whose reward the next mission-reward addition pays: the server pays a
  // mission's gold only for a mission its stored record shows complete.
  std::string MissionRewardName;

  // The realtime service's application id sent with the token request.
  std::string RealtimeApplicationId = "dustup-realtime";
  // Which leaderboard rows the pending reads stand for (the leaderboard screen's kinds).
  LeaderboardReadState Leaderboards;
  SpinnerValues Spinner;
  OtherPlayerProfile LastOtherPlayer;

  // --- Login and the start-up chain ---
  bool IsPlayfabAndPhotonConnected() const;
  void Login();
  void OnLoginSuccess(const platform::LoginResult& _result);
  void OnLoginFailure(const platform::BackendError& _error);
  void AuthenticateWithPhoton(const platform::GetRealtimeAuthenticationTokenResult& _result);
  void OnPlayfabError(const platform::BackendError& _error);
  void GetLocalUserAccountInfo();
  void GetLocalUserAccountInfoSuccess(const platform::GetAccountInfoResult& _result);
  void GetLocalUserAccountInfoFailed(const platform::BackendError& _error);
  void ValidateVersion();
  void CheckForTitleNews();
  void CheckTitleNewsSuccess(const platform::GetTitleNewsResult& _result);
  void CheckTitleNewsFailed(const platform::BackendError& _error);
  void LoadingOff();

  // --- Title configuration ---
  void GetTitleData(const std::vector<std::string>& _keys);
  void GetTitleDataSuccess(const platform::GetTitleDataResult& _result);
  void GetTitleDataFailed(const platform::BackendError& _error);
  void GetSpinnerRewardsValues();
  void GetSpinnerRewardValuesSuccess(const platform::GetTitleDataResult& _result);
  void GetSpinnerRewardValuesFailed(const platform::BackendError& _error);
  void GetCustomRoomPresetsAfterSceneDestroyed();

  // --- Catalog, inventory and player data ---
  void GetCatalogItems(const std::string& _catalogVersion);
  void GetCatalogSuccess(const platform::GetCatalogItemsResult& _result);
  void GetCatalogError(const platform::BackendError& _error);
  void GetUserInventory();
  void GetUserInventorySuccess(const platform::GetUserInventoryResult& _result);
  void GetUserInventoryFailed(const platform::BackendError& _error);
  void GetUserData(const std::vector<std::string>& _list);
  void GetUserDataSuccess(const platform::GetUserDataResult& _result);
  void GetUserDataFailed(const platform::BackendError& _error);
  void UpdateUserData(const std::map<std::string, std::string>& _listDict,
                      const std::vector<std::string>& _keysToRemove = {},
                      platform::UserDataPermission _permissions = platform::UserDataPermission::Public);
  void UpdateUserDataSuccess(const platform::UpdateUserDataResult& _result);
  void UpdateUserDataFailed(const platform::BackendError& _error);
  void InitializeHealthAndDamage();
  void CharacterChoice(int _index);
  void InitialCustomizaionDataUpdate();
  void GetMissionsData();
  void GetMissionsDataSuccess(const platform::GetUserDataResult& _result);
  void GetMissionsDataFailed(const platform::BackendError& _error);
  void UpdateMissions();
  void UpdateMissionsSuccess(const platform::UpdateUserDataResult& _result);
  void UpdateMissionsFailed(const platform::BackendError& _error);

  // --- Currencies and purchases ---
  void AddCurrency(int _amount, ShopData::CurrencyType _type, bool _isWinnings, bool _isMissionReward);
  void AddCurrencySuccess(const platform::ModifyUserVirtualCurrencyResult& _result);
  void AddCurrencyFailed(const platform::BackendError& _error);
  void SubtractCurrency(int _amount, ShopData::CurrencyType _type, bool _isFees);
  void SubtractCurrencySuccess(const platform::ModifyUserVirtualCurrencyResult& _result);
  void SubtractCurrencyFailed(const platform::BackendError& _error);
  void DelayedSceneLoad();
  void PurchaseItem(const std::string& _catalogeVersion, const std::string& _itemID, int _price,
                    ShopData::CurrencyType _type, Object temp);
  void PurchaseItemSuccess(const platform::PurchaseItemResult& _result);
  void PurchaseItemFailed(const platform::BackendError& _error);
  void ConvertGoldToSilver(int _gold, int _silver);
  void DeductGoldSuccess(const platform::ModifyUserVirtualCurrencyResult& _result);
  void DeductGoldFailed(const platform::BackendError& _error);
  void AddSilverSuccess(const platform::ModifyUserVirtualCurrencyResult& _result);
  void AddSilverFailed(const platform::BackendError& _error);
  // A store's gold pack: the one place a payment provider's receipt check belongs. The
  // balance and the "+" animation follow the backend's answer.
  void GrantGoldPack(int _gold);
  void GrantGoldPackSuccess(const platform::ModifyUserVirtualCurrencyResult& _result);
  void GrantGoldPackFailed(const platform::BackendError& _error);
  void PurchaseSideItem(const std::string& _itemID);
  void PurchaseSideItemSuccess(const platform::PurchaseItemResult& _result);
  void PurchaseSideItemFailed(const platform::BackendError& _error);
  void GetSpinnerSideItem();
  void GetSpinnerSideItemSuccess(const platform::GetUserInventoryResult& _result);
  void GetSpinnerSideItemFailed(const platform::BackendError& _error);

  // --- Statistics, leaderboards and other players ---
  void UpdatePlayerStats(const std::vector<std::pair<std::string, int>>& _list);
  void UpdatePlayerStatsSuccess(const platform::UpdatePlayerStatisticsResult& _result);
  void UpdatePlayerStatsFailed(const platform::BackendError& _error);
  void GetPlayerStats(const std::vector<std::string>& _list);
  void GetPlayerStatsSuccess(const platform::GetPlayerStatisticsResult& _result);
  void GetPlayerStatsFailed(const platform::BackendError& _error);
  void FillLocalParticipantData();
  void GetGlobalLeaderboard(const std::string& _statsName);
  void GetGlobalLeaderboardSuccess(const platform::GetLeaderboardResult& _result);
  void GetGlobalLeaderboardFailed(const platform::BackendError& _error);
  void GetPlayerLeaderboard(const std::string& _statName);
  void GetPlayerLeaderboardSuccess(const platform::GetLeaderboardAroundPlayerResult& _result);
  void GetPlayerLeaderboardFailed(const platform::BackendError& _error);
  void GetOtherPlayerStats(const std::string& _playfabID);
  void GetOtherPlayerStatsSuccess(const platform::GetPlayerCombinedInfoResult& _result);
  void GetOtherPlayerStatsFailed(const platform::BackendError& _error);
  void GetPlayerInfoByDisplayName(const std::string& _playerDisplayName);
  void GetPlayerInfoByDisplayNameSuccess(const platform::GetAccountInfoResult& _result);
  void GetPlayerInfoByDisplayNameFailed(const platform::BackendError& _error);
  void GetStrangerUserAccountInfo(const std::string& _displayName);
  void GetStrangerUserAccountInfoSuccess(const platform::GetAccountInfoResult& _result);
  void GetStrangerUserAccountInfoFailed(const platform::BackendError& _error);
  void GetAIPlayerData(const std::string& _AIPlayfabID);
  void GetAIPlayerDataSuccess(const platform::GetPlayerCombinedInfoResult& _result);
  void GetAIPlayerFailed(const platform::BackendError& _error);

  // --- Friends list and display name ---
  void GetFriendList();
  void GetFriendListSuccess(const platform::GetFriendsListResult& _result);
  void GetFriendListFailed(const platform::BackendError& _error);
  // Adding and removing friends, the server functions, push and time.
  void AddFriend(const std::string& _friendPlayfabID);
  void AddFriendSuccess(const platform::AddFriendResult& _result);
  void AddFriendFailed(const platform::BackendError& _error);
  void CloudFriendSuccess(const platform::ExecuteServerFunctionResult& _result);
  void CloudFriendFailed(const platform::BackendError& _error);
  void RemoveFriend(const std::string& _friendPlayfabID);
  void RemoveFriendSuccess(const platform::RemoveFriendResult& _result);
  void RemoveFriendFailed(const platform::BackendError& _error);
  void CloudRemoveFriendSuccess(const platform::ExecuteServerFunctionResult& _result);
  void CloudRemoveFriendFailed(const platform::BackendError& _error);
  void SendPush(const std::string& _targetPlayfabId, CloudPushType _type);
  void SendPushSuccess(const platform::ExecuteServerFunctionResult& _result);
  void SendPushFailed(const platform::BackendError& _error);
  void GetPlayfabTime();
  void GetPlayfabTimeSuccess(const platform::GetTimeResult& _result);
  void GetPlayfabTimeFailed(const platform::BackendError& _error);
  // The chat admits the player the backend vouches for, with a token the
  // backend issued to this player, as the relay does.
  void RequestChatAuthentication();
  // The chat part of LoadingOff: with "globalchat" on, the chat panel is
  // shown and the connection starts; otherwise the panel is hidden.
  void StartGlobalChat();
  void ChatAuthenticationSuccess(const platform::GetRealtimeAuthenticationTokenResult& _result);
  void ChatAuthenticationFailed(const platform::BackendError& _error);
  // The push's subject and body for a kind, with the sender's display name.
  static std::pair<std::string, std::string> PushTexts(CloudPushType _type, const std::string& _senderName);
  void UpdateDisplayName(const std::string& _name);
  void UpdateDisplayNameSuccess(const platform::UpdateUserTitleDisplayNameResult& _result);
  void UpdateDisplayNameFailed(const platform::BackendError& _error);

  // The shared reaction of most failure handlers: 1123 shows the no-internet popup,
  // any other code the something-went-wrong popup and hides the small loading overlay.
  void StandardErrorReaction(const platform::BackendError& _error);

  // The keys of the start-up title-data read and of the player-data read, in order.
  static const std::vector<std::string>& StartupTitleDataKeys();
  static const std::vector<std::string>& StartupUserDataKeys();

  const engine::MethodTable* Methods() const override {
    static const auto table = ScheduledMethods<PlayFabManager>(
        {{"LoadingOff", &PlayFabManager::LoadingOff}, {"DelayedSceneLoad", &PlayFabManager::DelayedSceneLoad}});
    return &table;
  }
  std::string_view ClassName() const override { return "PlayFabManager"; }

 protected:
  void AwakeInstance() override;
  void Start() override;

 private:
  platform::BackendClient* Client();
  void LogFailure(const char* prefix, const platform::BackendError& error);
  void ShowNoInternet();
  void ShowSomethingWentWrong();
  void HideSemiFullLoading();

  // Binds a result or error to one of this component's methods; nothing runs when the
  // component has gone by the time the answer arrives.
  template <class Result>
  platform::BackendClient::ResultHandler<Result> Bind(void (PlayFabManager::*method)(const Result&));
  platform::BackendClient::ErrorHandler BindError(void (PlayFabManager::*method)(const platform::BackendError&));

  // Sends one request through the backend client; exactly one of `success` and `failure`
  // runs later. A phone with no backend client logs it and sends nothing.
  template <class Request, class Result>
  void Send(void (platform::BackendClient::*operation)(const Request&, platform::BackendClient::ResultHandler<Result>,
                                                      platform::BackendClient::ErrorHandler),
            const Request& request, void (PlayFabManager::*success)(const Result&),
            void (PlayFabManager::*failure)(const platform::BackendError&)) {
    if (platform::BackendClient* client = Client()) (client->*operation)(request, Bind(success), BindError(failure));
  }

  // The customization entry that asked for the pending purchase hears of its success.
  void ReturnToPurchasingEntry();
  // A server function by name with its argument object, recorded in the
  // title's event stream.
  void CallServerFunction(const std::string& name, nlohmann::json argument,
                          void (PlayFabManager::*success)(const platform::ExecuteServerFunctionResult&),
                          void (PlayFabManager::*failure)(const platform::BackendError&));
  void ContinueCatalogChain();
  void FileCatalogItem(const platform::CatalogItem& item);
  void ApplyTitleData(const platform::GetTitleDataResult& result);
  void ApplyRoomPresets(const std::optional<std::vector<int>>& fees, const std::optional<std::vector<int>>& rewards,
                        const std::optional<std::vector<int>>& rounds);
  void ApplySpinnerRewards(const std::optional<std::vector<int>>& prizes);
  void ApplyUserDataEntry(const std::string& key, const std::string& value);
  void SetSpinnerRemainingTime(double seconds);
  // The spinner's lock from an owned spinner item (none: no lock).
  void RestoreSpinnerLock(const std::optional<platform::ItemInstance>& item);
  // Runs `then` with the backend's current time (the spinner item's lock is measured
  // against the server's clock, never the phone's).
  void WithServerTime(std::function<void(platform::BackendTime)> then);

  // Catalogs asked for since the login; a catalog that comes back without a usable
  // item is not asked for again.
  std::vector<std::string> catalogs_requested_;
};

template <class Result>
platform::BackendClient::ResultHandler<Result> PlayFabManager::Bind(void (PlayFabManager::*method)(const Result&)) {
  engine::Ref<PlayFabManager> self = RefTo<PlayFabManager>();
  return [self, method](const Result& result) {
    if (PlayFabManager* live = self.get()) (live->*method)(result);
  };
}

}  // namespace dustup
