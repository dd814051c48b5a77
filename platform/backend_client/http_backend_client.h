#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/backend_client/backend_client.h"
#include "platform/engine/inbox.h"
#include "protocol/backend/http_api.h"

namespace dustup::platform {

struct HttpBackendOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 7780;
  bool tls = false;
  // A CA file to check the server's certificate with; empty: the system's.
  std::string ca_file;
  int connect_timeout_ms = 3000;
  // For the whole answer, once connected.
  int request_timeout_ms = 5000;
  // A request whose answer was lost is sent again this many times, with the same
  // request id, so the server applies it at most once.
  int retries = 1;
  // Plain HTTP (no `tls`) to a server off this machine sends the login, its ticket and the
  // realtime token where anyone on the way reads them: refused unless this is set.
  bool insecure = false;
};

// The backend over the network (HTTP/JSON), behaving as the in-process client does:
// every request runs on a worker thread of the client, and its answer, result or error,
// is posted to the World's inbox. A server that cannot be reached in time, or does not
// answer in time, is ServiceUnavailable (1123). One client is one phone: it keeps that
// phone's session ticket and sends it with every request.
class HttpBackendClient final : public BackendClient {
 public:
  // Seen on the worker thread, for every failed request: lets a headless run tell a
  // refused login from a slow network without waiting for the game's popups.
  using FailureObserver = std::function<void(std::string_view operation, const BackendError&)>;

  HttpBackendClient(HttpBackendOptions options, engine::Inbox& inbox, std::string title_id = {});
  ~HttpBackendClient() override;
  HttpBackendClient(const HttpBackendClient&) = delete;
  HttpBackendClient& operator=(const HttpBackendClient&) = delete;

  void SetFailureObserver(FailureObserver observer);
  std::string PlayFabId() const;

  const std::string& TitleId() const override { return title_id_; }
  void SetTitleId(std::string title_id) override { title_id_ = std::move(title_id); }
  bool IsLoggedIn() const override { return logged_in_; }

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
  void GetTime(const GetTimeRequest& request, ResultHandler<GetTimeResult> on_result,
               ErrorHandler on_error) override;

  // The push messages waiting for this phone's device, each handed over once: the
  // network phone's push channel, which has no service to wake it.
  void TakePushMessages(const std::string& device_token,
                        ResultHandler<protocol::backend::http::TakePushMessagesResponse> on_result,
                        ErrorHandler on_error);

 private:
  struct Connection;
  struct Answer {
    bool reached = false;
    int status = 0;
    std::string body;
    std::string problem;  // why it was not reached
  };
  using Job = std::function<void(Connection&)>;

  template <typename Out, typename Request>
  void Send(const protocol::backend::http::Route& route, const Request& request,
            ResultHandler<Out> on_result, ErrorHandler on_error,
            std::function<Out(const nlohmann::json&)> read = nullptr);
  Answer Exchange(Connection& connection, const protocol::backend::http::Route& route,
                  const std::string& body, const std::string& request_id);
  void Fail(std::string_view operation, BackendError error, ErrorHandler on_error);
  bool RefusesPlainHttp() const;
  void Enqueue(Job job);
  void Work();

  HttpBackendOptions options_;
  engine::Inbox& inbox_;
  std::string title_id_;
  std::atomic<bool> logged_in_{false};
  mutable std::mutex session_mutex_;
  std::string ticket_;
  std::string player_id_;
  FailureObserver observer_;

  std::mutex queue_mutex_;
  std::condition_variable queue_ready_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace dustup::platform
