/*
 * Turns backend results into text in two steps: the ToJson overload for the result's type builds a
 * JSON value, and the ToText template serialises it. Overload resolution picks the conversion at
 * compile time, so a result type with no matching ToJson does not compile.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/backend_client/backend_models.h"

// The text forms the game logs after "OnLoginSuccess: ", "GetCatalogSuccess: " and the
// like: a result as JSON, field names as in the structs, times as UTC text. Tokens are
// left out.
namespace dustup::platform {

std::string FormatBackendTime(BackendTime time);  // "2025-06-01T12:00:00.000Z"

nlohmann::json ToJson(const LoginResult& result);
nlohmann::json ToJson(const GetRealtimeAuthenticationTokenResult& result);
nlohmann::json ToJson(const GetAccountInfoResult& result);
nlohmann::json ToJson(const UpdateUserTitleDisplayNameResult& result);
nlohmann::json ToJson(const GetPlayerCombinedInfoResult& result);
nlohmann::json ToJson(const GetCatalogItemsResult& result);
nlohmann::json ToJson(const GetUserInventoryResult& result);
nlohmann::json ToJson(const ModifyUserVirtualCurrencyResult& result);
nlohmann::json ToJson(const PurchaseItemResult& result);
nlohmann::json ToJson(const GetUserDataResult& result);
nlohmann::json ToJson(const UpdateUserDataResult& result);
nlohmann::json ToJson(const GetTitleDataResult& result);
nlohmann::json ToJson(const GetTitleNewsResult& result);
nlohmann::json ToJson(const GetPlayerStatisticsResult& result);
nlohmann::json ToJson(const UpdatePlayerStatisticsResult& result);
nlohmann::json ToJson(const GetLeaderboardResult& result);
nlohmann::json ToJson(const GetLeaderboardAroundPlayerResult& result);
nlohmann::json ToJson(const GetFriendsListResult& result);
nlohmann::json ToJson(const AddFriendResult& result);
nlohmann::json ToJson(const RemoveFriendResult& result);
nlohmann::json ToJson(const ExecuteServerFunctionResult& result);
nlohmann::json ToJson(const AndroidDevicePushNotificationRegistrationResult& result);
nlohmann::json ToJson(const GetTimeResult& result);

// Add the ToJson overload for a new result type above this template: it is found by ordinary name
// lookup from here, which does not see later declarations.
template <typename Result>
std::string ToText(const Result& result) {
  // Without arguments dump writes compact, single-line JSON, and it throws json::type_error if a
  // string is not valid UTF-8.
  return ToJson(result).dump();
}

}  // namespace dustup::platform
