/*
 * Copies data between the backend's core structs and its message structs. ToMessage and ToMessages
 * carry results outward, ToCore carries requests inward, and the larger conversions are built from
 * the smaller ones. The functions keep no state and check no values. Many results are filled by
 * position, so the order of values here must follow the member order of the target struct;
 * reordering members there means changing this code too.
 */
#include "services/backend/http/message_conversion.h"

namespace dustup::services::backend::conversion {

// Anything other than Public becomes Private, so an unexpected value does not open up a record.
messages::UserDataPermission ToMessage(DataPermission permission) {
  return permission == DataPermission::Public ? messages::UserDataPermission::Public
                                              : messages::UserDataPermission::Private;
}

// Falls back to Private in the same way for values arriving in a request.
DataPermission ToCore(messages::UserDataPermission permission) {
  return permission == messages::UserDataPermission::Public ? DataPermission::Public
                                                            : DataPermission::Private;
}

messages::CatalogItem ToMessage(const CatalogItem& item) {
  // Filled by position: two neighbouring values of the same type could be swapped here and still
  // compile.
  return messages::CatalogItem{item.item_id,      item.item_class,  item.catalog_version,
                               item.display_name, item.prices,      item.custom_data,
                               item.lifetime_seconds};
}

messages::ItemInstance ToMessage(const ItemInstance& item) {
  return messages::ItemInstance{item.item_id,       item.instance_id,  item.catalog_version,
                                item.display_name,  item.unit_currency, item.unit_price,
                                item.purchased_at,  item.expiration};
}

// Keeps the order of the input; an empty list gives an empty list.
std::vector<messages::ItemInstance> ToMessages(const std::vector<ItemInstance>& items) {
  std::vector<messages::ItemInstance> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(ToMessage(item));
  return out;
}

std::map<std::string, messages::UserDataRecord> ToMessages(const DataMap& data) {
  std::map<std::string, messages::UserDataRecord> out;
  for (const auto& [key, record] : data) {
    // The permission is a different enum on each side, so it goes through its own conversion while
    // the value and time are copied as they are.
    out[key] = messages::UserDataRecord{record.value, ToMessage(record.permission),
                                        record.updated_at};
  }
  return out;
}

std::vector<messages::StatisticValue> ToMessages(const std::vector<StatisticValue>& values) {
  std::vector<messages::StatisticValue> out;
  out.reserve(values.size());
  for (const auto& value : values) out.push_back({value.name, value.value});
  return out;
}

std::vector<messages::PlayerLeaderboardEntry> ToMessages(
    const std::vector<LeaderboardEntry>& entries) {
  std::vector<messages::PlayerLeaderboardEntry> out;
  out.reserve(entries.size());
  for (const auto& entry : entries) {
    // The position is carried over, not counted from the loop, so a list that begins at position
    // 40 still says 40.
    out.push_back({entry.player_id, entry.display_name, entry.position, entry.value});
  }
  return out;
}

messages::UserAccountInfo ToMessage(const AccountInfo& info) {
  // The creation time is used twice: for the account itself and, beside the display name, in the
  // nested part.
  return messages::UserAccountInfo{info.player_id, info.created_at,
                                   {info.display_name, info.created_at}};
}

messages::GetPlayerCombinedInfoResult ToMessage(const CombinedInfo& info) {
  messages::GetPlayerCombinedInfoResult out;
  out.PlayFabId = info.player_id;
  // A reference into the result, so filling the payload fills what is returned.
  messages::GetPlayerCombinedInfoResultPayload& payload = out.InfoResultPayload;
  // Each part is tested before it is dereferenced. An absent part leaves its payload member as
  // constructed, while a part that is present but empty is still assigned.
  if (info.account_info) payload.AccountInfo = ToMessage(*info.account_info);
  if (info.profile) {
    payload.PlayerProfile =
        messages::PlayerProfileModel{info.profile->player_id, info.profile->display_name};
  }
  if (info.statistics) payload.PlayerStatistics = ToMessages(*info.statistics);
  if (info.currencies) payload.UserVirtualCurrency = *info.currencies;
  if (info.player_data) payload.UserData = ToMessages(*info.player_data);
  if (info.inventory) payload.UserInventory = ToMessages(*info.inventory);
  return out;
}

messages::ModifyUserVirtualCurrencyResult ToMessage(const CurrencyChange& change) {
  // The balance goes in before the amount of the change, the reverse of what the struct's name may
  // suggest.
  return messages::ModifyUserVirtualCurrencyResult{change.player_id, change.currency,
                                                   change.balance, change.change};
}

messages::GetCatalogItemsResult ToMessage(const std::vector<CatalogItem>& items) {
  messages::GetCatalogItemsResult out;
  out.Catalog.reserve(items.size());
  // The overload is chosen by argument type: a whole list comes to this function, a single item
  // goes to the CatalogItem one.
  for (const auto& item : items) out.Catalog.push_back(ToMessage(item));
  return out;
}

messages::GetTitleNewsResult ToMessage(const std::vector<NewsItem>& news) {
  messages::GetTitleNewsResult out;
  for (const auto& item : news) {
    // News keeps the order it was given in; no sorting happens here.
    out.News.push_back({item.news_id, item.title, item.body, item.published_at});
  }
  return out;
}

messages::GetFriendsListResult ToMessage(const std::vector<FriendInfo>& friends) {
  messages::GetFriendsListResult out;
  for (const auto& f : friends) out.Friends.push_back({f.player_id, f.display_name});
  return out;
}

// The flags choose which parts are wanted, the same parts that the CombinedInfo conversion above
// later fills in.
CombinedInfoRequest ToCore(const messages::GetPlayerCombinedInfoRequest& request) {
  const messages::PlayerCombinedInfoRequestParams& p = request.InfoRequestParameters;
  CombinedInfoRequest out;
  out.player_id = request.PlayFabId;
  out.profile = p.GetPlayerProfile;
  out.statistics = p.GetPlayerStatistics;
  // The names are copied whether or not the statistics flag is set, as are the data keys below, so
  // a filled list does not by itself ask for that part.
  out.statistic_names = p.PlayerStatisticNames;
  out.currencies = p.GetUserVirtualCurrency;
  out.account_info = p.GetUserAccountInfo;
  out.player_data = p.GetUserData;
  out.data_keys = p.UserDataKeys;
  out.inventory = p.GetUserInventory;
  return out;
}

PurchaseRequest ToCore(const messages::PurchaseItemRequest& request) {
  // Price and currency are carried exactly as the request states them; no catalog item is looked
  // up in this step.
  return PurchaseRequest{request.CatalogVersion, request.ItemId, request.Price,
                         request.VirtualCurrency};
}

UpdateDataRequest ToCore(const messages::UpdateUserDataRequest& request) {
  // One permission is carried for the whole update, not one for each key.
  return UpdateDataRequest{request.Data, request.KeysToRemove, ToCore(request.Permission)};
}

std::vector<StatisticValue> ToCore(const messages::UpdatePlayerStatisticsRequest& request) {
  std::vector<StatisticValue> values;
  values.reserve(request.Statistics.size());
  // Entries are neither merged nor sorted: a statistic named twice gives two values, in request
  // order.
  for (const auto& update : request.Statistics) values.push_back({update.StatisticName, update.Value});
  return values;
}

PushRegistration ToCore(const messages::AndroidDevicePushNotificationRegistrationRequest& request) {
  // Also filled by position, with the confirmation flag between the device token and the message
  // text.
  return PushRegistration{request.DeviceToken, request.SendPushNotificationConfirmation,
                          request.ConfirmationMessage};
}

}  // namespace dustup::services::backend::conversion
