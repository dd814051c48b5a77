/*
 * Declares a client that stands in front of another BackendClient and offers the same interface,
 * so the game can be given either one. Title id and login state are passed straight to the inner
 * client here, while the requests are defined in the source file and all go through the private
 * Timed template. Handlers travel by value and are moved along, ending up inside the handlers that
 * Timed builds. The object itself holds just the inner client and a reference to the tally, and
 * keeps no record of requests under way.
 */
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "bot/bots_tally.h"
#include "platform/backend_client/backend_client.h"

namespace dustup::bot {

// A phone's backend client with a stopwatch: every request's time from the call to its
// answer on the World's main loop (so a frame's wait is part of it, as a player sees it),
// and every failure by operation and error code, told to the fleet's tally. It changes
// nothing of what the game sends or hears.
class TimedBackendClient final : public platform::BackendClient {
 public:
  // The inner client must not be null, as it is used without a check. The tally is borrowed: it
  // must outlive this client and also any request still waiting for its answer, since the handlers
  // write to it.
  TimedBackendClient(std::shared_ptr<platform::BackendClient> inner, BotsTally& tally)
      : inner_(std::move(inner)), tally_(tally) {}

  // The reference belongs to the inner client; no copy is kept here, so a new id set through
  // SetTitleId cannot leave a stale one behind.
  const std::string& TitleId() const override { return inner_->TitleId(); }
  void SetTitleId(std::string title_id) override { inner_->SetTitleId(std::move(title_id)); }
  // Asked of the inner client each time, so the login state lives in one place. The tally's count
  // of logins is separate and is not consulted.
  bool IsLoggedIn() const override { return inner_->IsLoggedIn(); }

  // Besides being timed, a successful login is reported to the tally through LoggedIn, before
  // on_result runs. The override on this and the other requests makes the compiler reject a
  // signature that no longer matches the base class.
  void LoginWithDeviceId(const platform::LoginWithDeviceIdRequest& request,
                         ResultHandler<platform::LoginResult> on_result, ErrorHandler on_error) override;
  void GetRealtimeAuthenticationToken(const platform::GetRealtimeAuthenticationTokenRequest& request,
                                      ResultHandler<platform::GetRealtimeAuthenticationTokenResult> on_result,
                                      ErrorHandler on_error) override;
  void GetAccountInfo(const platform::GetAccountInfoRequest& request,
                      ResultHandler<platform::GetAccountInfoResult> on_result, ErrorHandler on_error) override;
  void UpdateUserTitleDisplayName(const platform::UpdateUserTitleDisplayNameRequest& request,
                                  ResultHandler<platform::UpdateUserTitleDisplayNameResult> on_result,
                                  ErrorHandler on_error) override;
  void GetPlayerCombinedInfo(const platform::GetPlayerCombinedInfoRequest& request,
                             ResultHandler<platform::GetPlayerCombinedInfoResult> on_result,
                             ErrorHandler on_error) override;
  void GetCatalogItems(const platform::GetCatalogItemsRequest& request,
                       ResultHandler<platform::GetCatalogItemsResult> on_result, ErrorHandler on_error) override;
  void GetUserInventory(const platform::GetUserInventoryRequest& request,
                        ResultHandler<platform::GetUserInventoryResult> on_result, ErrorHandler on_error) override;
  void AddUserVirtualCurrency(const platform::AddUserVirtualCurrencyRequest& request,
                              ResultHandler<platform::ModifyUserVirtualCurrencyResult> on_result,
                              ErrorHandler on_error) override;
  void SubtractUserVirtualCurrency(const platform::SubtractUserVirtualCurrencyRequest& request,
                                   ResultHandler<platform::ModifyUserVirtualCurrencyResult> on_result,
                                   ErrorHandler on_error) override;
  void PurchaseItem(const platform::PurchaseItemRequest& request,
                    ResultHandler<platform::PurchaseItemResult> on_result, ErrorHandler on_error) override;
  void GetUserData(const platform::GetUserDataRequest& request, ResultHandler<platform::GetUserDataResult> on_result,
                   ErrorHandler on_error) override;
  void UpdateUserData(const platform::UpdateUserDataRequest& request,
                      ResultHandler<platform::UpdateUserDataResult> on_result, ErrorHandler on_error) override;
  void GetTitleData(const platform::GetTitleDataRequest& request,
                    ResultHandler<platform::GetTitleDataResult> on_result, ErrorHandler on_error) override;
  void GetTitleNews(const platform::GetTitleNewsRequest& request,
                    ResultHandler<platform::GetTitleNewsResult> on_result, ErrorHandler on_error) override;
  void GetPlayerStatistics(const platform::GetPlayerStatisticsRequest& request,
                           ResultHandler<platform::GetPlayerStatisticsResult> on_result,
                           ErrorHandler on_error) override;
  void UpdatePlayerStatistics(const platform::UpdatePlayerStatisticsRequest& request,
                              ResultHandler<platform::UpdatePlayerStatisticsResult> on_result,
                              ErrorHandler on_error) override;
  void GetLeaderboard(const platform::GetLeaderboardRequest& request,
                      ResultHandler<platform::GetLeaderboardResult> on_result, ErrorHandler on_error) override;
  void GetLeaderboardAroundPlayer(const platform::GetLeaderboardAroundPlayerRequest& request,
                                  ResultHandler<platform::GetLeaderboardAroundPlayerResult> on_result,
                                  ErrorHandler on_error) override;
  void GetFriendsList(const platform::GetFriendsListRequest& request,
                      ResultHandler<platform::GetFriendsListResult> on_result, ErrorHandler on_error) override;
  void AddFriend(const platform::AddFriendRequest& request, ResultHandler<platform::AddFriendResult> on_result,
                 ErrorHandler on_error) override;
  void RemoveFriend(const platform::RemoveFriendRequest& request,
                    ResultHandler<platform::RemoveFriendResult> on_result, ErrorHandler on_error) override;
  void ExecuteServerFunction(const platform::ExecuteServerFunctionRequest& request,
                             ResultHandler<platform::ExecuteServerFunctionResult> on_result,
                             ErrorHandler on_error) override;
  void AndroidDevicePushNotificationRegistration(
      const platform::AndroidDevicePushNotificationRegistrationRequest& request,
      ResultHandler<platform::AndroidDevicePushNotificationRegistrationResult> on_result,
      ErrorHandler on_error) override;
  void GetTime(const platform::GetTimeRequest& request, ResultHandler<platform::GetTimeResult> on_result,
               ErrorHandler on_error) override;

 private:
  // The shape shared by all the requests: the request by const reference, then the two handlers by
  // value. For GetTime, Result is platform::GetTimeResult and Request is platform::GetTimeRequest.
  // A request with another shape could not go through Timed.
  template <class Result, class Request>
  using Operation = void (platform::BackendClient::*)(const Request&, ResultHandler<Result>, ErrorHandler);

  // Defined in the source file, which is enough because the methods that call it are defined there
  // too; a call from an inline method in this header would leave other source files without a
  // definition to link.
  template <class Result, class Request>
  void Timed(std::string_view name, Operation<Result, Request> operation, const Request& request,
             ResultHandler<Result> on_result, ErrorHandler on_error);

  // Shared, so the inner client lives at least as long as this wrapper, whoever else holds it.
  std::shared_ptr<platform::BackendClient> inner_;
  // Not owned. Being a reference, it cannot be pointed at another tally later; Timed copies its
  // address into the handlers.
  BotsTally& tally_;
};

}  // namespace dustup::bot
