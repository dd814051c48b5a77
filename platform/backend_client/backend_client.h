/*
 * Defines the abstract boundary between the game and the backend: one asynchronous method for each
 * operation, with its own request and result types and one error type shared by them all. Control
 * leaves through a method and comes back through one of its two handlers, so work that depends on
 * a reply has to continue inside the handler. The order that matters is title first, then login,
 * then the calls that act as the player.
 */
#pragma once

#include <functional>
#include <string>

#include "platform/backend_client/backend_error.h"
#include "platform/backend_client/backend_models.h"

namespace dustup::platform {

// The game's view of the backend service. Every operation takes a request and two
// handlers; exactly one of them runs, later, from the World's inbox on the main loop —
// never inside the call itself. After a successful login the client carries the session,
// so every later call acts as that player. When the service cannot be reached the error
// handler gets ServiceUnavailable (1123).
class BackendClient {
 public:
  // Handlers run after the call has returned, so whatever they capture by reference must still
  // exist by then. The result comes as a const reference: copy what has to outlive the handler.
  // std::function needs a copyable callable, so a lambda that owns a unique_ptr does not fit.
  template <typename Result>
  using ResultHandler = std::function<void(const Result&)>;
  using ErrorHandler = std::function<void(const BackendError&)>;

  // Virtual so that an owner can destroy an implementation through a BackendClient pointer.
  virtual ~BackendClient() = default;

  // The title the client logs into; the game sets one only when none is configured.
  virtual const std::string& TitleId() const = 0;
  // TitleId() hands out a reference, so copy its value first if the old title is still needed
  // after this call.
  virtual void SetTitleId(std::string title_id) = 0;
  // A login is complete only once its result handler runs. Calls that need the session belong in
  // that handler or later, not on the line after LoginWithDeviceId.
  virtual bool IsLoggedIn() const = 0;

  // Accounts and login.
  virtual void LoginWithDeviceId(const LoginWithDeviceIdRequest& request,
                                 ResultHandler<LoginResult> on_result, ErrorHandler on_error) = 0;
  // The token is a credential. The result's ToJson masks it, so log that form and not the field
  // itself.
  virtual void GetRealtimeAuthenticationToken(
      const GetRealtimeAuthenticationTokenRequest& request,
      ResultHandler<GetRealtimeAuthenticationTokenResult> on_result, ErrorHandler on_error) = 0;
  virtual void GetAccountInfo(const GetAccountInfoRequest& request,
                              ResultHandler<GetAccountInfoResult> on_result,
                              ErrorHandler on_error) = 0;
  virtual void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                          ResultHandler<UpdateUserTitleDisplayNameResult> on_result,
                                          ErrorHandler on_error) = 0;
  // Bundles statistics, currencies, user data and inventory in one reply, which saves separate
  // calls. The account info and the player profile in the payload are optional: test them before
  // reading.
  virtual void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                                     ResultHandler<GetPlayerCombinedInfoResult> on_result,
                                     ErrorHandler on_error) = 0;

  // Catalog, inventory and currencies.
  virtual void GetCatalogItems(const GetCatalogItemsRequest& request,
                               ResultHandler<GetCatalogItemsResult> on_result,
                               ErrorHandler on_error) = 0;
  // Items and currency balances arrive together, so one call can refresh both.
  virtual void GetUserInventory(const GetUserInventoryRequest& request,
                                ResultHandler<GetUserInventoryResult> on_result,
                                ErrorHandler on_error) = 0;
  virtual void AddUserVirtualCurrency(const AddUserVirtualCurrencyRequest& request,
                                      ResultHandler<ModifyUserVirtualCurrencyResult> on_result,
                                      ErrorHandler on_error) = 0;
  // Shares its result type with AddUserVirtualCurrency. The reply carries the Balance as well as
  // the BalanceChange, so a display can take the balance from it and need not do its own
  // arithmetic.
  virtual void SubtractUserVirtualCurrency(const SubtractUserVirtualCurrencyRequest& request,
                                           ResultHandler<ModifyUserVirtualCurrencyResult> on_result,
                                           ErrorHandler on_error) = 0;
  // The JSON form of this reply lists items but no balance; GetUserInventory returns both.
  virtual void PurchaseItem(const PurchaseItemRequest& request,
                            ResultHandler<PurchaseItemResult> on_result, ErrorHandler on_error) = 0;

  // Player data, title data and news.
  virtual void GetUserData(const GetUserDataRequest& request,
                           ResultHandler<GetUserDataResult> on_result, ErrorHandler on_error) = 0;
  // The result has nothing to show in its JSON form: that on_result runs at all is the news.
  virtual void UpdateUserData(const UpdateUserDataRequest& request,
                              ResultHandler<UpdateUserDataResult> on_result,
                              ErrorHandler on_error) = 0;
  virtual void GetTitleData(const GetTitleDataRequest& request,
                            ResultHandler<GetTitleDataResult> on_result, ErrorHandler on_error) = 0;
  virtual void GetTitleNews(const GetTitleNewsRequest& request,
                            ResultHandler<GetTitleNewsResult> on_result, ErrorHandler on_error) = 0;

  // Statistics and leaderboards.
  virtual void GetPlayerStatistics(const GetPlayerStatisticsRequest& request,
                                   ResultHandler<GetPlayerStatisticsResult> on_result,
                                   ErrorHandler on_error) = 0;
  virtual void UpdatePlayerStatistics(const UpdatePlayerStatisticsRequest& request,
                                      ResultHandler<UpdatePlayerStatisticsResult> on_result,
                                      ErrorHandler on_error) = 0;
  virtual void GetLeaderboard(const GetLeaderboardRequest& request,
                              ResultHandler<GetLeaderboardResult> on_result,
                              ErrorHandler on_error) = 0;
  // Gives the same kind of entries as GetLeaderboard, so one routine can draw both. Take a row's
  // rank from its Position and not from its index, as this list need not start at the top.
  virtual void GetLeaderboardAroundPlayer(const GetLeaderboardAroundPlayerRequest& request,
                                          ResultHandler<GetLeaderboardAroundPlayerResult> on_result,
                                          ErrorHandler on_error) = 0;

  // Friends, server functions, push and time.
  virtual void GetFriendsList(const GetFriendsListRequest& request,
                              ResultHandler<GetFriendsListResult> on_result,
                              ErrorHandler on_error) = 0;
  virtual void AddFriend(const AddFriendRequest& request, ResultHandler<AddFriendResult> on_result,
                         ErrorHandler on_error) = 0;
  virtual void RemoveFriend(const RemoveFriendRequest& request,
                            ResultHandler<RemoveFriendResult> on_result, ErrorHandler on_error) = 0;
  // The reply names the function it belongs to, so one handler can serve several functions.
  virtual void ExecuteServerFunction(const ExecuteServerFunctionRequest& request,
                                     ResultHandler<ExecuteServerFunctionResult> on_result,
                                     ErrorHandler on_error) = 0;
  virtual void AndroidDevicePushNotificationRegistration(
      const AndroidDevicePushNotificationRegistrationRequest& request,
      ResultHandler<AndroidDevicePushNotificationRegistrationResult> on_result,
      ErrorHandler on_error) = 0;
  // The time is already slightly old when the handler sees it, by the reply's journey and its wait
  // in the inbox.
  virtual void GetTime(const GetTimeRequest& request, ResultHandler<GetTimeResult> on_result,
                       ErrorHandler on_error) = 0;
};

}  // namespace dustup::platform
