#pragma once

#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "protocol/backend/messages.h"

// The JSON form of every backend request and result: field names as in the structs, times
// as whole milliseconds since 1970 (UTC), a missing field read as its default. The server
// and the phone both read and write the bodies through these, so the two never differ.
namespace nlohmann {

// A time_point belongs to std, where the library's lookup by argument would not find functions
// declared in our namespace; specializing adl_serializer is the library's way to support such
// types. BackendTime is an alias of this type, so it is covered as well.
template <>
struct adl_serializer<std::chrono::system_clock::time_point> {
  static void to_json(json& j, const std::chrono::system_clock::time_point& time) {
    // Anything finer than a millisecond is cut off, so a time that goes through JSON may not
    // compare equal to the original: 1.2345678 s after the epoch is written as 1234 and read back
    // as 1.234 s. A default-constructed BackendTime is written as 0.
    j = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  }
  // A missing time never gets here, because the struct macros fill in the default themselves.
  static void from_json(const json& j, std::chrono::system_clock::time_point& time) {
    // get throws a type_error when the value isn't a number, such as a date written as text, so
    // code that converts a body must be ready for exceptions. The number is taken as milliseconds;
    // a sender using seconds would produce dates in January 1970.
    time = std::chrono::system_clock::time_point(std::chrono::milliseconds(j.get<std::int64_t>()));
  }
};

// Lets any field type that has a JSON form of its own be optional, with null standing for "no
// value". Used for UsagePeriodSeconds, Expiration, AccountInfo and PlayerProfile.
template <typename T>
struct adl_serializer<std::optional<T>> {
  static void to_json(json& j, const std::optional<T>& value) {
    if (value) {
      // The value is written bare, with no wrapper around it: a UsagePeriodSeconds of 86400
      // becomes "UsagePeriodSeconds":86400. The conversion is that of T, so an Expiration goes
      // through the time serializer above.
      j = *value;
    } else {
      // The key is still written, as "Expiration":null, because the struct macros write each
      // listed field whatever it holds.
      j = nullptr;
    }
  }
  static void from_json(const json& j, std::optional<T>& value) {
    if (j.is_null()) {
      // Clears whatever the target held before. A null and a missing key therefore end the same
      // way for these structs, as an empty optional. Without this branch a null would go to
      // get<T>, which throws for a number or a time.
      value.reset();
    } else {
      // A value of the wrong type throws from get<T> rather than reading as empty, so a malformed
      // field isn't mistaken for an absent one.
      value = j.get<T>();
    }
  }
};

}  // namespace nlohmann

namespace dustup::protocol::backend::messages {

// The first pair is also the fallback: the library reads any value that matches no entry as the
// first one. Permission text such as "Friends" thus becomes Private without an error, and player
// data isn't exposed by a misspelling. Keep Private first, since swapping the pairs would turn
// unrecognized text into Public. A new enumerator needs its own pair, or it would be written as
// "Private".
NLOHMANN_JSON_SERIALIZE_ENUM(UserDataPermission, {{UserDataPermission::Private, "Private"},
                                                  {UserDataPermission::Public, "Public"}})

// A field-less message is an empty object on the wire.
#define DUSTUP_EMPTY_MESSAGE(Type)                                      \
  inline void to_json(nlohmann::json& j, const Type&) { j = nlohmann::json::object(); } \
  inline void from_json(const nlohmann::json&, Type&) {}

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LoginWithDeviceIdRequest, TitleId, DeviceId,
                                                CreateAccount)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LoginResult, PlayFabId, NewlyCreated, LastLoginTime)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetRealtimeAuthenticationTokenRequest, ApplicationId)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetRealtimeAuthenticationTokenResult,
                                                AuthenticationToken, SessionKey)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetAccountInfoRequest, PlayFabId, TitleDisplayName)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UserTitleInfo, DisplayName, Created)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UserAccountInfo, PlayFabId, Created, TitleInfo)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetAccountInfoResult, AccountInfo)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpdateUserTitleDisplayNameRequest, DisplayName)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpdateUserTitleDisplayNameResult, DisplayName)

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetCatalogItemsRequest, CatalogVersion)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CatalogItem, ItemId, ItemClass, CatalogVersion,
                                                DisplayName, VirtualCurrencyPrices, CustomData,
                                                UsagePeriodSeconds)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetCatalogItemsResult, Catalog)
DUSTUP_EMPTY_MESSAGE(GetUserInventoryRequest)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ItemInstance, ItemId, ItemInstanceId,
                                                CatalogVersion, DisplayName, UnitCurrency,
                                                UnitPrice, PurchaseDate, Expiration)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetUserInventoryResult, Inventory, VirtualCurrency)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AddUserVirtualCurrencyRequest, VirtualCurrency,
                                                Amount, Reason, Reference, Room, Receipt, Replay)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SubtractUserVirtualCurrencyRequest,
                                                VirtualCurrency, Amount, Reason, Reference, Room)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ModifyUserVirtualCurrencyResult, PlayFabId,
                                                VirtualCurrency, Balance, BalanceChange)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PurchaseItemRequest, CatalogVersion, ItemId, Price,
                                                VirtualCurrency)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PurchaseItemResult, Items)

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetUserDataRequest, Keys, PlayFabId)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UserDataRecord, Value, Permission, LastUpdated)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetUserDataResult, Data)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpdateUserDataRequest, Data, KeysToRemove,
                                                Permission)
DUSTUP_EMPTY_MESSAGE(UpdateUserDataResult)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetTitleDataRequest, Keys)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetTitleDataResult, Data)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetTitleNewsRequest, Count)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TitleNewsItem, NewsId, Title, Body, Timestamp)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetTitleNewsResult, News)

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(StatisticValue, StatisticName, Value)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(StatisticUpdate, StatisticName, Value)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetPlayerStatisticsRequest, StatisticNames)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetPlayerStatisticsResult, Statistics)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpdatePlayerStatisticsRequest, Statistics)
DUSTUP_EMPTY_MESSAGE(UpdatePlayerStatisticsResult)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetLeaderboardRequest, StatisticName, StartPosition,
                                                MaxResultsCount)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetLeaderboardAroundPlayerRequest, StatisticName,
                                                PlayFabId, MaxResultsCount)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PlayerLeaderboardEntry, PlayFabId, DisplayName,
                                                Position, StatValue)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetLeaderboardResult, Leaderboard)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetLeaderboardAroundPlayerResult, Leaderboard)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PlayerCombinedInfoRequestParams, GetPlayerProfile,
                                                GetPlayerStatistics, PlayerStatisticNames,
                                                GetUserVirtualCurrency, GetUserAccountInfo,
                                                GetUserData, UserDataKeys, GetUserInventory)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetPlayerCombinedInfoRequest, PlayFabId,
                                                InfoRequestParameters)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PlayerProfileModel, PlayerId, DisplayName)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetPlayerCombinedInfoResultPayload, AccountInfo,
                                                PlayerProfile, PlayerStatistics,
                                                UserVirtualCurrency, UserData, UserInventory)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetPlayerCombinedInfoResult, PlayFabId,
                                                InfoResultPayload)

DUSTUP_EMPTY_MESSAGE(GetFriendsListRequest)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(FriendInfo, FriendPlayFabId, TitleDisplayName)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetFriendsListResult, Friends)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AddFriendRequest, FriendPlayFabId)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AddFriendResult, Created)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(RemoveFriendRequest, FriendPlayFabId)
DUSTUP_EMPTY_MESSAGE(RemoveFriendResult)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ExecuteServerFunctionRequest, FunctionName,
                                                FunctionParameter, GenerateEvent)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ExecuteServerFunctionResult, FunctionName,
                                                FunctionResult)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AndroidDevicePushNotificationRegistrationRequest,
                                                DeviceToken, SendPushNotificationConfirmation,
                                                ConfirmationMessage)
DUSTUP_EMPTY_MESSAGE(AndroidDevicePushNotificationRegistrationResult)
DUSTUP_EMPTY_MESSAGE(GetTimeRequest)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GetTimeResult, Time)

#undef DUSTUP_EMPTY_MESSAGE

}  // namespace dustup::protocol::backend::messages
