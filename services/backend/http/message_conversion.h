/*
 * Translates at the edge of the core: ToCore turns a decoded request into the argument a core call
 * takes, and ToMessage or ToMessages turns what the core returned into message types. The
 * argument's type picks the overload, so a route names only the direction. Each function returns a
 * new value and takes its input by value or const reference, so the source stays as it was.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "protocol/backend/messages.h"
#include "services/backend/backend_types.h"

// The core's types as the backend's messages and back: one mapping for every client of
// the core, in this process or over HTTP.
namespace dustup::services::backend::conversion {

namespace messages = protocol::backend::messages;

messages::UserDataPermission ToMessage(DataPermission permission);
DataPermission ToCore(messages::UserDataPermission permission);

messages::CatalogItem ToMessage(const CatalogItem& item);
messages::ItemInstance ToMessage(const ItemInstance& item);
std::vector<messages::ItemInstance> ToMessages(const std::vector<ItemInstance>& items);
std::map<std::string, messages::UserDataRecord> ToMessages(const DataMap& data);
std::vector<messages::StatisticValue> ToMessages(const std::vector<StatisticValue>& values);
std::vector<messages::PlayerLeaderboardEntry> ToMessages(
    const std::vector<LeaderboardEntry>& entries);
messages::UserAccountInfo ToMessage(const AccountInfo& info);
messages::GetPlayerCombinedInfoResult ToMessage(const CombinedInfo& info);
messages::ModifyUserVirtualCurrencyResult ToMessage(const CurrencyChange& change);
// A vector of catalog items becomes a complete reply, as do the news and friends below; the
// ToMessages overloads above give bare lists or maps that the caller places in a reply itself.
messages::GetCatalogItemsResult ToMessage(const std::vector<CatalogItem>& items);
messages::GetTitleNewsResult ToMessage(const std::vector<NewsItem>& news);
messages::GetFriendsListResult ToMessage(const std::vector<FriendInfo>& friends);

CombinedInfoRequest ToCore(const messages::GetPlayerCombinedInfoRequest& request);
PurchaseRequest ToCore(const messages::PurchaseItemRequest& request);
UpdateDataRequest ToCore(const messages::UpdateUserDataRequest& request);
std::vector<StatisticValue> ToCore(const messages::UpdatePlayerStatisticsRequest& request);
PushRegistration ToCore(const messages::AndroidDevicePushNotificationRegistrationRequest& request);

}  // namespace dustup::services::backend::conversion
