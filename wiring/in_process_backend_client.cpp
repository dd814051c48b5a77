#include "wiring/in_process_backend_client.h"

#include "services/backend/backend_core.h"

namespace dustup::wiring {
namespace {

namespace core = services::backend;

BackendError ToBackendError(const core::Error& error) {
  return BackendError{error.code, error.message};
}

BackendError Unreachable() {
  return BackendError{BackendErrorCode::ServiceUnavailable,
                      "the backend service cannot be reached"};
}

UserDataPermission ToPermission(core::DataPermission permission) {
  return permission == core::DataPermission::Public ? UserDataPermission::Public
                                                    : UserDataPermission::Private;
}

core::DataPermission ToCorePermission(UserDataPermission permission) {
  return permission == UserDataPermission::Public ? core::DataPermission::Public
                                                  : core::DataPermission::Private;
}

CatalogItem ToCatalogItem(const core::CatalogItem& item) {
  return CatalogItem{item.item_id, item.item_class,  item.catalog_version, item.display_name,
                     item.prices,  item.custom_data, item.lifetime_seconds};
}

ItemInstance ToItemInstance(const core::ItemInstance& item) {
  return ItemInstance{item.item_id,       item.instance_id, item.catalog_version, item.display_name,
                      item.unit_currency, item.unit_price,  item.purchased_at,    item.expiration};
}

std::vector<ItemInstance> ToItems(const std::vector<core::ItemInstance>& items) {
  std::vector<ItemInstance> out;
  for (const auto& item : items) out.push_back(ToItemInstance(item));
  return out;
}

std::map<std::string, UserDataRecord> ToData(const core::DataMap& data) {
  std::map<std::string, UserDataRecord> out;
  for (const auto& [key, record] : data) {
    out[key] = UserDataRecord{record.value, ToPermission(record.permission), record.updated_at};
  }
  return out;
}

std::vector<StatisticValue> ToStatistics(const std::vector<core::StatisticValue>& values) {
  std::vector<StatisticValue> out;
  for (const auto& value : values) out.push_back({value.name, value.value});
  return out;
}

std::vector<PlayerLeaderboardEntry> ToEntries(const std::vector<core::LeaderboardEntry>& entries) {
  std::vector<PlayerLeaderboardEntry> out;
  for (const auto& entry : entries) {
    out.push_back({entry.player_id, entry.display_name, entry.position, entry.value});
  }
  return out;
}

UserAccountInfo ToAccountInfo(const core::AccountInfo& info) {
  return UserAccountInfo{info.player_id, info.created_at, {info.display_name, info.created_at}};
}

core::CombinedInfoRequest ToCoreRequest(const GetPlayerCombinedInfoRequest& request) {
  const PlayerCombinedInfoRequestParams& p = request.InfoRequestParameters;
  core::CombinedInfoRequest out;
  out.player_id = request.PlayFabId;
  out.profile = p.GetPlayerProfile;
  out.statistics = p.GetPlayerStatistics;
  out.statistic_names = p.PlayerStatisticNames;
  out.currencies = p.GetUserVirtualCurrency;
  out.account_info = p.GetUserAccountInfo;
  out.player_data = p.GetUserData;
  out.data_keys = p.UserDataKeys;
  out.inventory = p.GetUserInventory;
  return out;
}

GetPlayerCombinedInfoResult ToCombined(const core::CombinedInfo& info) {
  GetPlayerCombinedInfoResult out;
  out.PlayFabId = info.player_id;
  GetPlayerCombinedInfoResultPayload& payload = out.InfoResultPayload;
  if (info.account_info) payload.AccountInfo = ToAccountInfo(*info.account_info);
  if (info.profile)
    payload.PlayerProfile = PlayerProfileModel{info.profile->player_id, info.profile->display_name};
  if (info.statistics) payload.PlayerStatistics = ToStatistics(*info.statistics);
  if (info.currencies) payload.UserVirtualCurrency = *info.currencies;
  if (info.player_data) payload.UserData = ToData(*info.player_data);
  if (info.inventory) payload.UserInventory = ToItems(*info.inventory);
  return out;
}

ModifyUserVirtualCurrencyResult ToModified(const core::CurrencyChange& change) {
  return ModifyUserVirtualCurrencyResult{change.player_id, change.currency, change.balance,
                                         change.change};
}

}  // namespace

InProcessBackendClient::InProcessBackendClient(services::backend::BackendCore& core,
                                               engine::Inbox& inbox, std::string title_id)
    : core_(core), inbox_(inbox), title_id_(std::move(title_id)) {}

void InProcessBackendClient::Fail(BackendError error, ErrorHandler on_error) {
  inbox_.Post([handler = std::move(on_error), error = std::move(error)] {
    if (handler) handler(error);
  });
}

// The core answers now; the handler waits in the inbox for the World's next frame, just
// as an answer from the network would.
template <typename Out, typename Call, typename Convert>
void InProcessBackendClient::Run(ResultHandler<Out> on_result, ErrorHandler on_error, Call&& call,
                                 Convert&& convert) {
  if (!reachable_) {
    Fail(Unreachable(), std::move(on_error));
    return;
  }
  auto result = call();
  if (!result.ok()) {
    Fail(ToBackendError(result.error()), std::move(on_error));
    return;
  }
  Out out = convert(result.value());
  inbox_.Post([handler = std::move(on_result), out = std::move(out)] {
    if (handler) handler(out);
  });
}

void InProcessBackendClient::LoginWithDeviceId(const LoginWithDeviceIdRequest& request,
                                               ResultHandler<LoginResult> on_result,
                                               ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.LoginWithDevice({request.DeviceId, request.CreateAccount});
      },
      [this](const core::LoginResult& login) {
        ticket_ = login.session_ticket;
        player_id_ = login.player_id;
        return LoginResult{login.player_id, login.newly_created, core_.ServerTime()};
      });
}

void InProcessBackendClient::GetRealtimeAuthenticationToken(
    const GetRealtimeAuthenticationTokenRequest& request,
    ResultHandler<GetRealtimeAuthenticationTokenResult> on_result, ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.GetRealtimeToken(ticket_, request.ApplicationId); },
      [](const core::RealtimeTokenResult& token) {
        return GetRealtimeAuthenticationTokenResult{token.token};
      });
}

void InProcessBackendClient::GetAccountInfo(const GetAccountInfoRequest& request,
                                            ResultHandler<GetAccountInfoResult> on_result,
                                            ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.GetAccountInfo(ticket_, {request.PlayFabId, request.TitleDisplayName});
      },
      [](const core::AccountInfo& info) { return GetAccountInfoResult{ToAccountInfo(info)}; });
}

void InProcessBackendClient::UpdateUserTitleDisplayName(
    const UpdateUserTitleDisplayNameRequest& request,
    ResultHandler<UpdateUserTitleDisplayNameResult> on_result, ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.UpdateDisplayName(ticket_, request.DisplayName); },
      [](const std::string& name) { return UpdateUserTitleDisplayNameResult{name}; });
}

void InProcessBackendClient::GetPlayerCombinedInfo(
    const GetPlayerCombinedInfoRequest& request,
    ResultHandler<GetPlayerCombinedInfoResult> on_result, ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.GetCombinedInfo(ticket_, ToCoreRequest(request)); }, ToCombined);
}

void InProcessBackendClient::GetCatalogItems(const GetCatalogItemsRequest& request,
                                             ResultHandler<GetCatalogItemsResult> on_result,
                                             ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.GetCatalogItems(ticket_, request.CatalogVersion); },
      [](const std::vector<core::CatalogItem>& items) {
        GetCatalogItemsResult out;
        for (const auto& item : items) out.Catalog.push_back(ToCatalogItem(item));
        return out;
      });
}

void InProcessBackendClient::GetUserInventory(const GetUserInventoryRequest&,
                                              ResultHandler<GetUserInventoryResult> on_result,
                                              ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error), [&] { return core_.GetInventory(ticket_); },
      [](const core::InventoryResult& inventory) {
        return GetUserInventoryResult{ToItems(inventory.items), inventory.balances};
      });
}

void InProcessBackendClient::AddUserVirtualCurrency(
    const AddUserVirtualCurrencyRequest& request,
    ResultHandler<ModifyUserVirtualCurrencyResult> on_result, ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.AddVirtualCurrency(ticket_, request.VirtualCurrency, request.Amount); },
      ToModified);
}

void InProcessBackendClient::SubtractUserVirtualCurrency(
    const SubtractUserVirtualCurrencyRequest& request,
    ResultHandler<ModifyUserVirtualCurrencyResult> on_result, ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.SubtractVirtualCurrency(ticket_, request.VirtualCurrency, request.Amount);
      },
      ToModified);
}

void InProcessBackendClient::PurchaseItem(const PurchaseItemRequest& request,
                                          ResultHandler<PurchaseItemResult> on_result,
                                          ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.PurchaseItem(ticket_, {request.CatalogVersion, request.ItemId, request.Price,
                                            request.VirtualCurrency});
      },
      [](const std::vector<core::ItemInstance>& items) {
        return PurchaseItemResult{ToItems(items)};
      });
}

void InProcessBackendClient::GetUserData(const GetUserDataRequest& request,
                                         ResultHandler<GetUserDataResult> on_result,
                                         ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.GetPlayerData(ticket_, {request.PlayFabId, request.Keys});
      },
      [](const core::DataMap& data) { return GetUserDataResult{ToData(data)}; });
}

void InProcessBackendClient::UpdateUserData(const UpdateUserDataRequest& request,
                                            ResultHandler<UpdateUserDataResult> on_result,
                                            ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.UpdatePlayerData(
            ticket_, {request.Data, request.KeysToRemove, ToCorePermission(request.Permission)});
      },
      [](const core::Done&) { return UpdateUserDataResult{}; });
}

void InProcessBackendClient::GetTitleData(const GetTitleDataRequest& request,
                                          ResultHandler<GetTitleDataResult> on_result,
                                          ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.GetTitleData(ticket_, request.Keys); },
      [](const std::map<std::string, std::string>& data) { return GetTitleDataResult{data}; });
}

void InProcessBackendClient::GetTitleNews(const GetTitleNewsRequest& request,
                                          ResultHandler<GetTitleNewsResult> on_result,
                                          ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.GetTitleNews(ticket_, request.Count); },
      [](const std::vector<core::NewsItem>& news) {
        GetTitleNewsResult out;
        for (const auto& item : news) {
          out.News.push_back({item.news_id, item.title, item.body, item.published_at});
        }
        return out;
      });
}

void InProcessBackendClient::GetPlayerStatistics(const GetPlayerStatisticsRequest& request,
                                                 ResultHandler<GetPlayerStatisticsResult> on_result,
                                                 ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.GetStatistics(ticket_, request.StatisticNames); },
      [](const std::vector<core::StatisticValue>& values) {
        return GetPlayerStatisticsResult{ToStatistics(values)};
      });
}

void InProcessBackendClient::UpdatePlayerStatistics(
    const UpdatePlayerStatisticsRequest& request,
    ResultHandler<UpdatePlayerStatisticsResult> on_result, ErrorHandler on_error) {
  std::vector<core::StatisticValue> values;
  for (const auto& update : request.Statistics)
    values.push_back({update.StatisticName, update.Value});
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.UpdateStatistics(ticket_, values); },
      [](const core::Done&) { return UpdatePlayerStatisticsResult{}; });
}

void InProcessBackendClient::GetLeaderboard(const GetLeaderboardRequest& request,
                                            ResultHandler<GetLeaderboardResult> on_result,
                                            ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.GetLeaderboard(ticket_, request.StatisticName, request.StartPosition,
                                    request.MaxResultsCount);
      },
      [](const std::vector<core::LeaderboardEntry>& entries) {
        return GetLeaderboardResult{ToEntries(entries)};
      });
}

void InProcessBackendClient::GetLeaderboardAroundPlayer(
    const GetLeaderboardAroundPlayerRequest& request,
    ResultHandler<GetLeaderboardAroundPlayerResult> on_result, ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.GetLeaderboardAroundPlayer(ticket_, request.StatisticName, request.PlayFabId,
                                                request.MaxResultsCount);
      },
      [](const std::vector<core::LeaderboardEntry>& entries) {
        return GetLeaderboardAroundPlayerResult{ToEntries(entries)};
      });
}

void InProcessBackendClient::GetFriendsList(const GetFriendsListRequest&,
                                            ResultHandler<GetFriendsListResult> on_result,
                                            ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error), [&] { return core_.GetFriends(ticket_); },
      [](const std::vector<core::FriendInfo>& friends) {
        GetFriendsListResult out;
        for (const auto& f : friends) out.Friends.push_back({f.player_id, f.display_name});
        return out;
      });
}

void InProcessBackendClient::AddFriend(const AddFriendRequest& request,
                                       ResultHandler<AddFriendResult> on_result,
                                       ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.AddFriend(ticket_, request.FriendPlayFabId); },
      [](const core::Done&) { return AddFriendResult{true}; });
}

void InProcessBackendClient::RemoveFriend(const RemoveFriendRequest& request,
                                          ResultHandler<RemoveFriendResult> on_result,
                                          ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.RemoveFriend(ticket_, request.FriendPlayFabId); },
      [](const core::Done&) { return RemoveFriendResult{}; });
}

void InProcessBackendClient::ExecuteServerFunction(
    const ExecuteServerFunctionRequest& request,
    ResultHandler<ExecuteServerFunctionResult> on_result, ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.ExecuteFunction(ticket_, {request.FunctionName, request.FunctionParameter});
      },
      [](const core::FunctionResult& result) {
        return ExecuteServerFunctionResult{result.name, result.value};
      });
}

void InProcessBackendClient::AndroidDevicePushNotificationRegistration(
    const AndroidDevicePushNotificationRegistrationRequest& request,
    ResultHandler<AndroidDevicePushNotificationRegistrationResult> on_result,
    ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.RegisterPushDevice(
            ticket_, {request.DeviceToken, request.SendPushNotificationConfirmation,
                      request.ConfirmationMessage});
      },
      [](const core::Done&) { return AndroidDevicePushNotificationRegistrationResult{}; });
}

void InProcessBackendClient::GetTime(const GetTimeRequest&, ResultHandler<GetTimeResult> on_result,
                                     ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&]() -> core::Result<core::TimePoint> { return core_.ServerTime(); },
      [](const core::TimePoint& time) { return GetTimeResult{time}; });
}

}  // namespace dustup::wiring
