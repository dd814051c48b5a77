#include "wiring/in_process_backend_client.h"

#include "services/backend/backend_core.h"
#include "services/backend/http/message_conversion.h"

namespace dustup::wiring {
namespace {

namespace core = services::backend;
using namespace services::backend::conversion;

// Code and message pass over unchanged, so game code sees the same error the core raised.
BackendError ToBackendError(const core::Error& error) {
  return BackendError{error.code, error.message};
}

// Made here rather than by the core, since the core is not called at all while the phone is off
// the network.
BackendError Unreachable() {
  return BackendError{BackendErrorCode::ServiceUnavailable,
                      "the backend service cannot be reached"};
}

}  // namespace

// Only references to the core and the inbox are kept, so both must outlive the client. The title
// id is stored for TitleId and is not part of what any request passes to the core.
InProcessBackendClient::InProcessBackendClient(services::backend::BackendCore& core,
                                               engine::Inbox& inbox, std::string title_id)
    : core_(core), inbox_(inbox), title_id_(std::move(title_id)) {}

// Errors take the same way as results: through the inbox, not straight to the caller. A caller can
// therefore finish its own bookkeeping after making a request before either handler runs. The
// handler and the error are moved into the task, which holds no pointer to the client. An empty
// handler drops the error silently.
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
  // Tested before the core is touched, so a request that fails here has changed nothing in the
  // backend. A purchase made while unreachable, for example, takes no currency and can simply be
  // made again.
  if (!reachable_) {
    Fail(Unreachable(), std::move(on_error));
    return;
  }
  // The call runs before Run returns. That is why the request methods may capture their request,
  // and locals such as the statistics list, by reference.
  auto result = call();
  if (!result.ok()) {
    Fail(ToBackendError(result.error()), std::move(on_error));
    return;
  }
  // The conversion also runs now, not in the posted task, so its side effects are in place when
  // the request method returns. Login relies on this to store the session. The task then owns its
  // own copy of the result and needs neither the client nor the core's answer.
  Out out = convert(result.value());
  inbox_.Post([handler = std::move(on_result), out = std::move(out)] {
    if (handler) handler(out);
  });
}

// Starts the phone's session. On success the ticket and the player id are replaced before the
// result is posted, so a GetUserInventory made on the very next line already uses the new ticket,
// even though on_result has not run yet. A failed login never reaches the conversion, so an
// earlier session stays as it was.
void InProcessBackendClient::LoginWithDeviceId(const LoginWithDeviceIdRequest& request,
                                               ResultHandler<LoginResult> on_result,
                                               ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.LoginWithDevice({request.DeviceId, request.CreateAccount});
      },
      [this](const core::LoginResult& login) {
        // The ticket stays inside the client: the result below carries the player id, the newly
        // created flag and the server time, but not the ticket.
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
        return GetRealtimeAuthenticationTokenResult{token.token, token.session_key};
      });
}

// Passes both the player id and the display name as search terms; which of them counts is left to
// the core.
void InProcessBackendClient::GetAccountInfo(const GetAccountInfoRequest& request,
                                            ResultHandler<GetAccountInfoResult> on_result,
                                            ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.GetAccountInfo(ticket_, {request.PlayFabId, request.TitleDisplayName});
      },
      [](const core::AccountInfo& info) { return GetAccountInfoResult{ToMessage(info)}; });
}

// The result carries the name the core returned, not the one requested, so callers should show the
// result's name.
void InProcessBackendClient::UpdateUserTitleDisplayName(
    const UpdateUserTitleDisplayNameRequest& request,
    ResultHandler<UpdateUserTitleDisplayNameResult> on_result, ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.UpdateDisplayName(ticket_, request.DisplayName); },
      [](const std::string& name) { return UpdateUserTitleDisplayNameResult{name}; });
}

// Both directions go through the conversion helpers: the request to the core's form and the
// combined answer back. A new field in either message has to be added there, not here.
void InProcessBackendClient::GetPlayerCombinedInfo(
    const GetPlayerCombinedInfoRequest& request,
    ResultHandler<GetPlayerCombinedInfoResult> on_result, ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.GetCombinedInfo(ticket_, ToCore(request)); }, [](const core::CombinedInfo& info) { return ToMessage(info); });
}

// Items keep the core's order. An empty catalog is a success with an empty list, not an error.
void InProcessBackendClient::GetCatalogItems(const GetCatalogItemsRequest& request,
                                             ResultHandler<GetCatalogItemsResult> on_result,
                                             ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.GetCatalogItems(ticket_, request.CatalogVersion); },
      [](const std::vector<core::CatalogItem>& items) {
        GetCatalogItemsResult out;
        for (const auto& item : items) out.Catalog.push_back(ToMessage(item));
        return out;
      });
}

// The request has no say in the answer: the ticket alone decides whose inventory is read. Items
// and currency balances come from one core call, so they belong together.
void InProcessBackendClient::GetUserInventory(const GetUserInventoryRequest&,
                                              ResultHandler<GetUserInventoryResult> on_result,
                                              ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error), [&] { return core_.GetInventory(ticket_); },
      [](const core::InventoryResult& inventory) {
        return GetUserInventoryResult{ToMessages(inventory.items), inventory.balances};
      });
}

void InProcessBackendClient::AddUserVirtualCurrency(
    const AddUserVirtualCurrencyRequest& request,
    ResultHandler<ModifyUserVirtualCurrencyResult> on_result, ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.AddVirtualCurrency(ticket_,
                                        {request.VirtualCurrency, request.Amount, request.Reason,
                                         request.Reference, request.Room},
                                        {request.Receipt, request.Replay});
      },
      [](const core::CurrencyChange& change) { return ToMessage(change); });
}

// The amount is passed on as given, not negated. To take 50, the caller sends 50; the choice of
// core method makes it a subtraction.
void InProcessBackendClient::SubtractUserVirtualCurrency(
    const SubtractUserVirtualCurrencyRequest& request,
    ResultHandler<ModifyUserVirtualCurrencyResult> on_result, ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.SubtractVirtualCurrency(ticket_, {request.VirtualCurrency, request.Amount,
                                                       request.Reason, request.Reference, request.Room});
      },
      [](const core::CurrencyChange& change) { return ToMessage(change); });
}

// Sends the price and currency the caller expects to pay along with the item, so the core has them
// at hand when it decides. The answer is a list, as one purchase may yield several item instances.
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
        return PurchaseItemResult{ToMessages(items)};
      });
}

// The player id in the request says whose data is meant, while the ticket says who asks, so the
// two may differ.
void InProcessBackendClient::GetUserData(const GetUserDataRequest& request,
                                         ResultHandler<GetUserDataResult> on_result,
                                         ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.GetPlayerData(ticket_, {request.PlayFabId, request.Keys});
      },
      [](const core::DataMap& data) { return GetUserDataResult{ToMessages(data)}; });
}

// Writes and removals travel in one core call, together with the permission. Success has no
// content, so the handler gets an empty result.
void InProcessBackendClient::UpdateUserData(const UpdateUserDataRequest& request,
                                            ResultHandler<UpdateUserDataResult> on_result,
                                            ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] {
        return core_.UpdatePlayerData(
            ticket_, {request.Data, request.KeysToRemove, ToCore(request.Permission)});
      },
      [](const core::Done&) { return UpdateUserDataResult{}; });
}

// The core's key and value map is already in the shape the result needs, so it is copied without
// conversion.
void InProcessBackendClient::GetTitleData(const GetTitleDataRequest& request,
                                          ResultHandler<GetTitleDataResult> on_result,
                                          ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&] { return core_.GetTitleData(ticket_, request.Keys); },
      [](const std::map<std::string, std::string>& data) { return GetTitleDataResult{data}; });
}

// Entries are built by position: id, title, body, publishing time. Their order is the core's, and
// the count is passed on without a limit of its own here.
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
        return GetPlayerStatisticsResult{ToMessages(values)};
      });
}

// The list is built before Run, so it is filled even when the phone is unreachable and the core
// never sees it. Duplicate names are not merged; they reach the core in request order.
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

// Start position and maximum count go to the core unchecked by this client, so any bounds on them
// are the core's.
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
        return GetLeaderboardResult{ToMessages(entries)};
      });
}

// Takes a player id in place of a start position; the ticket still names the one who asks.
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
        return GetLeaderboardAroundPlayerResult{ToMessages(entries)};
      });
}

// Only the player id and display name of each friend are passed on.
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

// The true in the result is constant: a refusal by the core goes to on_error, so on_result is
// reached only after success.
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

// Name and parameter go to the core as they are, and the result echoes the name the core reports
// next to the value.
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

// Registers the device token for the player of the current ticket, so it has to follow a login.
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

// ServerTime gives a plain time point that cannot fail. The explicit return type wraps it in a
// Result, because Run needs ok() and error(). No ticket is passed, so it works before login, but
// it still fails while the phone is unreachable.
void InProcessBackendClient::GetTime(const GetTimeRequest&, ResultHandler<GetTimeResult> on_result,
                                     ErrorHandler on_error) {
  Run(
      std::move(on_result), std::move(on_error),
      [&]() -> core::Result<core::TimePoint> { return core_.ServerTime(); },
      [](const core::TimePoint& time) { return GetTimeResult{time}; });
}

}  // namespace dustup::wiring
