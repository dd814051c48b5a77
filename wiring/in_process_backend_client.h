/*
 * Declares a backend client that answers from a core in the same process while keeping the timing
 * of a remote one: handlers run later, from the inbox. Session state is the ticket and player id,
 * both set by a successful login and read by what follows. The reachable switch sits in front of
 * every request and leaves the session alone. Since the session strings have no lock, requests
 * belong on one thread.
 */
#pragma once

#include <atomic>
#include <string>

#include "platform/backend_client/backend_client.h"
#include "platform/engine/inbox.h"

namespace dustup::services::backend {
// A forward declaration is enough here because the class holds only a reference to the core; users
// of this header need not include it.
class BackendCore;
}

namespace dustup::wiring {

// The wiring implements platform's interfaces and speaks in its types.
using namespace platform;

// The backend client for a backend core in this process: the embedded default of the
// game, the tests and the bots. Each request is answered by the core at once, but the
// handler is only posted to the inbox, so it runs when the World next drains it.
// One client is one phone: it keeps that phone's session.
class InProcessBackendClient final : public BackendClient {
 public:
  // Stores references without taking ownership: the core and the inbox must live longer than the
  // client. Give each phone its own client, since a second login on the same client replaces the
  // first one's session.
  InProcessBackendClient(services::backend::BackendCore& core, engine::Inbox& inbox,
                         std::string title_id = {});

  // Takes the phone off the network: every request fails with ServiceUnavailable (1123).
  void SetServiceReachable(bool reachable) { reachable_ = reachable; }
  // Empty until the first successful login; a later failed login leaves the old id in place.
  const std::string& PlayFabId() const { return player_id_; }

  // Returns a reference into the client, so copy it if it has to survive SetTitleId or the client
  // itself.
  const std::string& TitleId() const override { return title_id_; }
  // Changes only what TitleId reports. The session and the core are untouched, so no new login is
  // needed.
  void SetTitleId(std::string title_id) override { title_id_ = std::move(title_id); }
  // Becomes true as soon as a successful LoginWithDeviceId returns, before its handler has run.
  // Nothing in this class clears the ticket, so it stays true while the phone is unreachable, and
  // it does not tell whether the core would still accept the ticket.
  bool IsLoggedIn() const override { return !ticket_.empty(); }

  // May be called again to switch to another device id: from then on requests carry the new
  // ticket.
  void LoginWithDeviceId(const LoginWithDeviceIdRequest& request,
                         ResultHandler<LoginResult> on_result, ErrorHandler on_error) override;
  void GetRealtimeAuthenticationToken(const GetRealtimeAuthenticationTokenRequest& request,
                                      ResultHandler<GetRealtimeAuthenticationTokenResult> on_result,
                                      ErrorHandler on_error) override;
  void GetAccountInfo(const GetAccountInfoRequest& request,
                      ResultHandler<GetAccountInfoResult> on_result,
                      ErrorHandler on_error) override;
  void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                  ResultHandler<UpdateUserTitleDisplayNameResult> on_result,
                                  ErrorHandler on_error) override;
  void GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                             ResultHandler<GetPlayerCombinedInfoResult> on_result,
                             ErrorHandler on_error) override;
  void GetCatalogItems(const GetCatalogItemsRequest& request,
                       ResultHandler<GetCatalogItemsResult> on_result,
                       ErrorHandler on_error) override;
  void GetUserInventory(const GetUserInventoryRequest& request,
                        ResultHandler<GetUserInventoryResult> on_result,
                        ErrorHandler on_error) override;
  void AddUserVirtualCurrency(const AddUserVirtualCurrencyRequest& request,
                              ResultHandler<ModifyUserVirtualCurrencyResult> on_result,
                              ErrorHandler on_error) override;
  void SubtractUserVirtualCurrency(const SubtractUserVirtualCurrencyRequest& request,
                                   ResultHandler<ModifyUserVirtualCurrencyResult> on_result,
                                   ErrorHandler on_error) override;
  void PurchaseItem(const PurchaseItemRequest& request, ResultHandler<PurchaseItemResult> on_result,
                    ErrorHandler on_error) override;
  void GetUserData(const GetUserDataRequest& request, ResultHandler<GetUserDataResult> on_result,
                   ErrorHandler on_error) override;
  void UpdateUserData(const UpdateUserDataRequest& request,
                      ResultHandler<UpdateUserDataResult> on_result,
                      ErrorHandler on_error) override;
  void GetTitleData(const GetTitleDataRequest& request, ResultHandler<GetTitleDataResult> on_result,
                    ErrorHandler on_error) override;
  void GetTitleNews(const GetTitleNewsRequest& request, ResultHandler<GetTitleNewsResult> on_result,
                    ErrorHandler on_error) override;
  void GetPlayerStatistics(const GetPlayerStatisticsRequest& request,
                           ResultHandler<GetPlayerStatisticsResult> on_result,
                           ErrorHandler on_error) override;
  void UpdatePlayerStatistics(const UpdatePlayerStatisticsRequest& request,
                              ResultHandler<UpdatePlayerStatisticsResult> on_result,
                              ErrorHandler on_error) override;
  void GetLeaderboard(const GetLeaderboardRequest& request,
                      ResultHandler<GetLeaderboardResult> on_result,
                      ErrorHandler on_error) override;
  void GetLeaderboardAroundPlayer(const GetLeaderboardAroundPlayerRequest& request,
                                  ResultHandler<GetLeaderboardAroundPlayerResult> on_result,
                                  ErrorHandler on_error) override;
  void GetFriendsList(const GetFriendsListRequest& request,
                      ResultHandler<GetFriendsListResult> on_result,
                      ErrorHandler on_error) override;
  void AddFriend(const AddFriendRequest& request, ResultHandler<AddFriendResult> on_result,
                 ErrorHandler on_error) override;
  void RemoveFriend(const RemoveFriendRequest& request, ResultHandler<RemoveFriendResult> on_result,
                    ErrorHandler on_error) override;
  void ExecuteServerFunction(const ExecuteServerFunctionRequest& request,
                             ResultHandler<ExecuteServerFunctionResult> on_result,
                             ErrorHandler on_error) override;
  void AndroidDevicePushNotificationRegistration(
      const AndroidDevicePushNotificationRegistrationRequest& request,
      ResultHandler<AndroidDevicePushNotificationRegistrationResult> on_result,
      ErrorHandler on_error) override;
  // Needs no login, unlike the requests above that act for a player.
  void GetTime(const GetTimeRequest& request, ResultHandler<GetTimeResult> on_result,
               ErrorHandler on_error) override;

 private:
  // Defined in the .cpp file, so only code there can use it. `call` must return something with
  // ok(), value() and error(), and `convert` must turn its value into Out.
  template <typename Out, typename Call, typename Convert>
  void Run(ResultHandler<Out> on_result, ErrorHandler on_error, Call&& call, Convert&& convert);
  // Takes both arguments by value so that they can be moved into the posted task.
  void Fail(BackendError error, ErrorHandler on_error);

  // Shared with any other clients on the same core; that is how several phones in one process meet
  // on one backend.
  services::backend::BackendCore& core_;
  engine::Inbox& inbox_;
  std::string title_id_;
  // Proof of the session, passed to the core with each request that acts for a player. Empty means
  // not logged in.
  std::string ticket_;
  std::string player_id_;
  // Atomic so that a test or another thread can cut the connection while the phone is running. A
  // request reads it once at its start, so an answer already posted is still delivered.
  std::atomic<bool> reachable_{true};
};

}  // namespace dustup::wiring
