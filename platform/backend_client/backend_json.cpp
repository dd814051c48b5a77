#include "platform/backend_client/backend_json.h"

#include <cstdio>

namespace dustup::platform {
namespace {

using nlohmann::json;

json ToJson(const ItemInstance& item) {
  // The library reads a braced list as an object when each element is a pair that starts with a
  // string. One entry of another shape would turn the whole value into an array.
  json out = {{"ItemId", item.ItemId},
              {"ItemInstanceId", item.ItemInstanceId},
              {"CatalogVersion", item.CatalogVersion},
              {"DisplayName", item.DisplayName},
              {"UnitCurrency", item.UnitCurrency},
              {"UnitPrice", item.UnitPrice},
              {"PurchaseDate", FormatBackendTime(item.PurchaseDate)}};
  // An item without an expiration gets no such key, so readers must test for the key and not for
  // null.
  if (item.Expiration) out["Expiration"] = FormatBackendTime(*item.Expiration);
  return out;
}

json ToJson(const std::vector<ItemInstance>& items) {
  // Starting from json::array() makes an empty list come out as []; a default-constructed json
  // would be null.
  json out = json::array();
  for (const auto& item : items) out.push_back(ToJson(item));
  return out;
}

json ToJson(const CatalogItem& item) {
  json out = {{"ItemId", item.ItemId},
              {"ItemClass", item.ItemClass},
              {"CatalogVersion", item.CatalogVersion},
              {"DisplayName", item.DisplayName},
              {"VirtualCurrencyPrices", item.VirtualCurrencyPrices},
              {"CustomData", item.CustomData}};
  if (item.UsagePeriodSeconds) out["UsagePeriodSeconds"] = *item.UsagePeriodSeconds;
  return out;
}

json ToJson(const UserAccountInfo& info) {
  // The two Created values differ in meaning: the outer one belongs to the account, the inner one
  // to its title info.
  return {{"PlayFabId", info.PlayFabId},
          {"Created", FormatBackendTime(info.Created)},
          {"TitleInfo",
           {{"DisplayName", info.TitleInfo.DisplayName},
            {"Created", FormatBackendTime(info.TitleInfo.Created)}}}};
}

json ToJson(const std::map<std::string, UserDataRecord>& data) {
  // Starts as an object so that a player without data gives {} and not null.
  json out = json::object();
  for (const auto& [key, record] : data) {
    // Any permission other than Public is written as "Private".
    out[key] = {
        {"Value", record.Value},
        {"Permission", record.Permission == UserDataPermission::Public ? "Public" : "Private"},
        {"LastUpdated", FormatBackendTime(record.LastUpdated)}};
  }
  return out;
}

json ToJson(const std::vector<StatisticValue>& values) {
  json out = json::array();
  for (const auto& value : values) {
    // The outer braces hold two pairs, so one object with two keys is appended for each statistic.
    out.push_back({{"StatisticName", value.StatisticName}, {"Value", value.Value}});
  }
  return out;
}

json ToJson(const std::vector<PlayerLeaderboardEntry>& entries) {
  json out = json::array();
  for (const auto& entry : entries) {
    out.push_back({{"PlayFabId", entry.PlayFabId},
                   {"DisplayName", entry.DisplayName},
                   {"Position", entry.Position},
                   {"StatValue", entry.StatValue}});
  }
  return out;
}

}  // namespace

// Writes a UTC time with milliseconds. For example, 90,061,001 ms after the epoch is one day plus
// 3,661,001 ms, which gives "1970-01-02T01:01:01.001Z".
std::string FormatBackendTime(BackendTime time) {
  using namespace std::chrono;
  const auto millis = time_point_cast<milliseconds>(time);
  // floor rounds down even before 1970, which keeps the time of day from going negative: -1 ms
  // falls on 1969-12-31 with 86,399,999 ms left, or 23:59:59.999. A plain cast would round toward
  // zero and pick the wrong day.
  const sys_days day = floor<days>(millis);
  const year_month_day date(day);
  const hh_mm_ss<milliseconds> clock(millis - day);
  char text[40];
  // snprintf cannot check its arguments' types, so each is cast to match its format. A four-digit
  // year needs 24 characters plus the terminator.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()),
                static_cast<int>(clock.subseconds().count()));
  return text;
}

json ToJson(const LoginResult& result) {
  return {{"PlayFabId", result.PlayFabId},
          {"NewlyCreated", result.NewlyCreated},
          {"LastLoginTime", FormatBackendTime(result.LastLoginTime)}};
}

json ToJson(const GetRealtimeAuthenticationTokenResult& result) {
  return {{"AuthenticationToken", result.AuthenticationToken.empty() ? "" : "(hidden)"},
          {"SessionKey", result.SessionKey.empty() ? "" : "(hidden)"}};
}

json ToJson(const GetAccountInfoResult& result) {
  return {{"AccountInfo", ToJson(result.AccountInfo)}};
}

json ToJson(const UpdateUserTitleDisplayNameResult& result) {
  return {{"DisplayName", result.DisplayName}};
}

json ToJson(const GetPlayerCombinedInfoResult& result) {
  const GetPlayerCombinedInfoResultPayload& payload = result.InfoResultPayload;
  json info = {{"PlayerStatistics", ToJson(payload.PlayerStatistics)},
               {"UserVirtualCurrency", payload.UserVirtualCurrency},
               {"UserData", ToJson(payload.UserData)},
               {"UserInventory", ToJson(payload.UserInventory)}};
  // Optional parts are added after the braces, because a braced list cannot skip an entry; an
  // absent part leaves no key.
  if (payload.AccountInfo) info["AccountInfo"] = ToJson(*payload.AccountInfo);
  if (payload.PlayerProfile) {
    info["PlayerProfile"] = {{"PlayerId", payload.PlayerProfile->PlayerId},
                             {"DisplayName", payload.PlayerProfile->DisplayName}};
  }
  return {{"PlayFabId", result.PlayFabId}, {"InfoResultPayload", info}};
}

json ToJson(const GetCatalogItemsResult& result) {
  json catalog = json::array();
  for (const auto& item : result.Catalog) catalog.push_back(ToJson(item));
  return {{"Catalog", catalog}};
}

json ToJson(const GetUserInventoryResult& result) {
  return {{"Inventory", ToJson(result.Inventory)}, {"VirtualCurrency", result.VirtualCurrency}};
}

json ToJson(const ModifyUserVirtualCurrencyResult& result) {
  return {{"PlayFabId", result.PlayFabId},
          {"VirtualCurrency", result.VirtualCurrency},
          {"Balance", result.Balance},
          {"BalanceChange", result.BalanceChange}};
}

// Both pairs of braces count: {"Items", x} alone would make a two-element array instead of an
// object with one key.
json ToJson(const PurchaseItemResult& result) { return {{"Items", ToJson(result.Items)}}; }

json ToJson(const GetUserDataResult& result) { return {{"Data", ToJson(result.Data)}}; }

// Results with nothing to report give {} and not null, so each overload here returns an object.
json ToJson(const UpdateUserDataResult&) { return json::object(); }

// The library converts Data by itself; the records of GetUserDataResult need the helper for their
// time and permission.
json ToJson(const GetTitleDataResult& result) { return {{"Data", result.Data}}; }

json ToJson(const GetTitleNewsResult& result) {
  json news = json::array();
  for (const auto& item : result.News) {
    news.push_back({{"NewsId", item.NewsId},
                    {"Title", item.Title},
                    {"Body", item.Body},
                    {"Timestamp", FormatBackendTime(item.Timestamp)}});
  }
  return {{"News", news}};
}

json ToJson(const GetPlayerStatisticsResult& result) {
  return {{"Statistics", ToJson(result.Statistics)}};
}

json ToJson(const UpdatePlayerStatisticsResult&) { return json::object(); }

json ToJson(const GetLeaderboardResult& result) {
  return {{"Leaderboard", ToJson(result.Leaderboard)}};
}

// Uses the same key and helper as GetLeaderboardResult, so the two replies have the same shape.
json ToJson(const GetLeaderboardAroundPlayerResult& result) {
  return {{"Leaderboard", ToJson(result.Leaderboard)}};
}

json ToJson(const GetFriendsListResult& result) {
  json friends = json::array();
  for (const auto& f : result.Friends) {
    friends.push_back(
        {{"FriendPlayFabId", f.FriendPlayFabId}, {"TitleDisplayName", f.TitleDisplayName}});
  }
  return {{"Friends", friends}};
}

json ToJson(const AddFriendResult& result) { return {{"Created", result.Created}}; }

json ToJson(const RemoveFriendResult&) { return json::object(); }

json ToJson(const ExecuteServerFunctionResult& result) {
  return {{"FunctionName", result.FunctionName}, {"FunctionResult", result.FunctionResult}};
}

json ToJson(const AndroidDevicePushNotificationRegistrationResult&) { return json::object(); }

json ToJson(const GetTimeResult& result) { return {{"Time", FormatBackendTime(result.Time)}}; }

}  // namespace dustup::platform
