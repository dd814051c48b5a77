#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Requests and results of the backend, named the way a hosted game backend names them, so
// the game's code reads like the backend's documentation. Their JSON forms (messages_json.h)
// are the bodies of the backend's HTTP API, read and written by the server and the phone.
namespace dustup::protocol::backend::messages {

using BackendTime = std::chrono::system_clock::time_point;

enum class UserDataPermission { Private, Public };

// Accounts and login.

struct LoginWithDeviceIdRequest {
  std::string TitleId;  // empty: the client's configured title
  std::string DeviceId;
  bool CreateAccount = false;
};

struct LoginResult {
  std::string PlayFabId;
  bool NewlyCreated = false;
  BackendTime LastLoginTime;
};

struct GetRealtimeAuthenticationTokenRequest {
  std::string ApplicationId;
};

struct GetRealtimeAuthenticationTokenResult {
  std::string AuthenticationToken;  // a secret: its text form leaves it out
  // The key the relay and the chat seal this phone's traffic with (the text form of
  // protocol::sealing::SessionKey); empty when they do not seal. A secret as well.
  std::string SessionKey;
};

struct GetAccountInfoRequest {
  std::string PlayFabId;         // either this,
  std::string TitleDisplayName;  // or this; both empty: the logged-in player
};

struct UserTitleInfo {
  std::string DisplayName;
  BackendTime Created;
};

struct UserAccountInfo {
  std::string PlayFabId;
  BackendTime Created;
  UserTitleInfo TitleInfo;
};

struct GetAccountInfoResult {
  UserAccountInfo AccountInfo;
};

struct UpdateUserTitleDisplayNameRequest {
  std::string DisplayName;
};

struct UpdateUserTitleDisplayNameResult {
  std::string DisplayName;
};

// Catalog, inventory and currencies.

struct GetCatalogItemsRequest {
  std::string CatalogVersion;
};

struct CatalogItem {
  std::string ItemId;
  std::string ItemClass;
  std::string CatalogVersion;
  std::string DisplayName;
  std::map<std::string, std::uint32_t> VirtualCurrencyPrices;
  std::string CustomData;  // text holding a JSON object
  std::optional<std::int64_t> UsagePeriodSeconds;
};

struct GetCatalogItemsResult {
  std::vector<CatalogItem> Catalog;
};

struct GetUserInventoryRequest {};

struct ItemInstance {
  std::string ItemId;
  std::string ItemInstanceId;
  std::string CatalogVersion;
  std::string DisplayName;
  std::string UnitCurrency;
  std::uint32_t UnitPrice = 0;
  BackendTime PurchaseDate;
  std::optional<BackendTime> Expiration;
};

struct GetUserInventoryResult {
  std::vector<ItemInstance> Inventory;
  std::map<std::string, std::int32_t> VirtualCurrency;
};

// Why a balance changes, so the server can check the amount against the title's own
// figures: "MatchPrize" (Reference: the match mode, Room: the room it was played in, empty
// against the computer), "MissionReward" (Reference: the mission's name), "SpinnerPrize",
// "GoldPack", "Conversion" and, for a subtraction, "EntryFee" (Reference: the mode, Room:
// the room). A client that sends none is treated as asking without a reason. A gold pack
// carries the payment provider's receipt; a computer match's prize carries the phone's
// record of the duel (its seed and input, see the replay library), which the server plays
// again before it pays.
struct AddUserVirtualCurrencyRequest {
  std::string VirtualCurrency;
  std::int32_t Amount = 0;
  std::string Reason;
  std::string Reference;
  std::string Room;
  std::string Receipt;
  std::string Replay;
};

struct SubtractUserVirtualCurrencyRequest {
  std::string VirtualCurrency;
  std::int32_t Amount = 0;
  std::string Reason;
  std::string Reference;
  std::string Room;
};

struct ModifyUserVirtualCurrencyResult {
  std::string PlayFabId;
  std::string VirtualCurrency;
  std::int32_t Balance = 0;
  std::int32_t BalanceChange = 0;
};

struct PurchaseItemRequest {
  std::string CatalogVersion;
  std::string ItemId;
  std::uint32_t Price = 0;
  std::string VirtualCurrency;
};

struct PurchaseItemResult {
  std::vector<ItemInstance> Items;
};

// Player data and title data.

struct GetUserDataRequest {
  std::vector<std::string> Keys;  // empty: every key
  std::string PlayFabId;          // empty: the logged-in player; another player sees public keys
};

struct UserDataRecord {
  std::string Value;
  UserDataPermission Permission = UserDataPermission::Private;
  BackendTime LastUpdated;
};

struct GetUserDataResult {
  std::map<std::string, UserDataRecord> Data;
};

struct UpdateUserDataRequest {
  std::map<std::string, std::string> Data;
  std::vector<std::string> KeysToRemove;
  UserDataPermission Permission = UserDataPermission::Private;
};

struct UpdateUserDataResult {};

struct GetTitleDataRequest {
  std::vector<std::string> Keys;  // empty: every key
};

struct GetTitleDataResult {
  std::map<std::string, std::string> Data;  // only the keys that exist
};

struct GetTitleNewsRequest {
  int Count = 10;
};

struct TitleNewsItem {
  std::string NewsId;
  std::string Title;
  std::string Body;
  BackendTime Timestamp;
};

struct GetTitleNewsResult {
  std::vector<TitleNewsItem> News;  // newest first
};

// Statistics, leaderboards and other players.

struct StatisticValue {
  std::string StatisticName;
  std::int32_t Value = 0;
};

struct StatisticUpdate {
  std::string StatisticName;
  std::int32_t Value = 0;
};

struct GetPlayerStatisticsRequest {
  std::vector<std::string> StatisticNames;  // empty: all
};

struct GetPlayerStatisticsResult {
  std::vector<StatisticValue> Statistics;
};

struct UpdatePlayerStatisticsRequest {
  std::vector<StatisticUpdate> Statistics;
};

struct UpdatePlayerStatisticsResult {};

struct GetLeaderboardRequest {
  std::string StatisticName;
  int StartPosition = 0;
  int MaxResultsCount = 10;
};

struct GetLeaderboardAroundPlayerRequest {
  std::string StatisticName;
  std::string PlayFabId;  // empty: the logged-in player
  int MaxResultsCount = 10;
};

struct PlayerLeaderboardEntry {
  std::string PlayFabId;
  std::string DisplayName;
  int Position = 0;  // 0-based
  std::int32_t StatValue = 0;
};

struct GetLeaderboardResult {
  std::vector<PlayerLeaderboardEntry> Leaderboard;
};

struct GetLeaderboardAroundPlayerResult {
  std::vector<PlayerLeaderboardEntry> Leaderboard;
};

struct PlayerCombinedInfoRequestParams {
  bool GetPlayerProfile = false;
  bool GetPlayerStatistics = false;
  std::vector<std::string> PlayerStatisticNames;  // empty: all
  bool GetUserVirtualCurrency = false;
  bool GetUserAccountInfo = false;
  bool GetUserData = false;
  std::vector<std::string> UserDataKeys;  // empty: all
  bool GetUserInventory = false;
};

struct GetPlayerCombinedInfoRequest {
  std::string PlayFabId;  // empty: the logged-in player
  PlayerCombinedInfoRequestParams InfoRequestParameters;
};

struct PlayerProfileModel {
  std::string PlayerId;
  std::string DisplayName;
};

struct GetPlayerCombinedInfoResultPayload {
  std::optional<UserAccountInfo> AccountInfo;
  std::optional<PlayerProfileModel> PlayerProfile;
  std::vector<StatisticValue> PlayerStatistics;
  std::map<std::string, std::int32_t> UserVirtualCurrency;
  std::map<std::string, UserDataRecord> UserData;
  std::vector<ItemInstance> UserInventory;
};

struct GetPlayerCombinedInfoResult {
  std::string PlayFabId;
  GetPlayerCombinedInfoResultPayload InfoResultPayload;
};

// Friends, server functions, push and time.

struct GetFriendsListRequest {
  bool IncludeExternalFriends = false;  // friends of linked outside accounts; we have none
};

struct FriendInfo {
  std::string FriendPlayFabId;
  std::string TitleDisplayName;
};

struct GetFriendsListResult {
  std::vector<FriendInfo> Friends;
};

struct AddFriendRequest {
  std::string FriendPlayFabId;
};

struct AddFriendResult {
  bool Created = false;
};

struct RemoveFriendRequest {
  std::string FriendPlayFabId;
};

struct RemoveFriendResult {};

struct ExecuteServerFunctionRequest {
  std::string FunctionName;
  nlohmann::json FunctionParameter = nlohmann::json::object();
  bool GenerateEvent = false;  // recorded in the title's event stream; accepted, not kept
};

struct ExecuteServerFunctionResult {
  std::string FunctionName;
  nlohmann::json FunctionResult;
};

struct AndroidDevicePushNotificationRegistrationRequest {
  std::string DeviceToken;
  bool SendPushNotificationConfirmation = false;
  std::string ConfirmationMessage;
};

struct AndroidDevicePushNotificationRegistrationResult {};

struct GetTimeRequest {};

struct GetTimeResult {
  BackendTime Time;
};

}  // namespace dustup::protocol::backend::messages
