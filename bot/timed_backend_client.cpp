/*
 * Wraps each backend request so that its outcome reaches the tally before the game's own handler
 * runs. The public request methods only name themselves and point at the matching BackendClient
 * method; Timed does the work for all of them. It replaces the two handlers with its own and
 * passes the request on to the inner client. A success records a latency, a failure records an
 * error kind, and a request that gets no answer records nothing.
 */
#include "bot/timed_backend_client.h"

namespace dustup::bot {

namespace {

// Must stay the same text as the label LoginWithDeviceId passes to Timed. If the two differed,
// logins would be filed as ordinary requests and LoggedIn would not be called.
constexpr std::string_view kLogin = "LoginWithDeviceId";

// "AccountBanned (1002)": the code without the server's own words, so that errors of
// one kind count together.
std::string ErrorKind(std::string_view operation, const platform::BackendError& error) {
  // For GetTime, a report of "AccountBanned (1002): some text" is cut at its first colon and
  // becomes "backend GetTime: AccountBanned (1002)". A report without a colon is kept whole.
  std::string report = error.GenerateErrorReport();
  if (const auto colon = report.find(':'); colon != std::string::npos) report.resize(colon);
  return "backend " + std::string(operation) + ": " + report;
}

}  // namespace

// Result and Request are deduced from the member pointer, so a request type that does not belong
// to the operation fails to compile. The name is kept as a view inside the failure handler until
// the answer comes, so it must outlive the request; the string literals passed below do. The
// request itself is only handed on by reference and is not kept by the handlers.
template <class Result, class Request>
void TimedBackendClient::Timed(std::string_view name, Operation<Result, Request> operation, const Request& request,
                               ResultHandler<Result> on_result, ErrorHandler on_error) {
  // A steady clock, because a change of the device's time during the request would distort the
  // latency. It is read before the inner client is called, so that call's own work counts too.
  const auto start = std::chrono::steady_clock::now();
  const bool login = name == kLogin;
  // The handlers take this pointer instead of capturing the client, so they do not depend on the
  // client still existing when the answer comes. The tally does have to exist until then.
  BotsTally* tally = &tally_;
  auto answered = [tally, start, login, on_result = std::move(on_result)](const Result& result) {
    // Recorded before on_result runs, so the time the game spends handling the answer is not
    // counted.
    tally->AddLatency(login ? BotsTally::Latency::Login : BotsTally::Latency::BackendRequest,
                      std::chrono::steady_clock::now() - start);
    // Reached only on success, so a failed login adds an error but no logged-in player.
    if (login) tally->LoggedIn();
    // A caller may pass an empty handler; calling an empty std::function would throw.
    if (on_result) on_result(result);
  };
  // Adds no latency: a request that fails quickly or times out does not shift the times of the
  // successful ones.
  auto failed = [tally, name, on_error = std::move(on_error)](const platform::BackendError& error) {
    tally->AddError(ErrorKind(name, error));
    if (on_error) on_error(error);
  };
  ((*inner_).*operation)(request, std::move(answered), std::move(failed));
}

// The one request whose time goes to the Login latency; all the others share BackendRequest.
void TimedBackendClient::LoginWithDeviceId(const platform::LoginWithDeviceIdRequest& request,
                                           ResultHandler<platform::LoginResult> on_result, ErrorHandler on_error) {
  // The pointer names the base class because Operation is a pointer to a BackendClient member. The
  // call is still virtual, so it lands in the inner client's version and not back in this one.
  Timed("LoginWithDeviceId", &BackendClient::LoginWithDeviceId, request, std::move(on_result), std::move(on_error));
}

void TimedBackendClient::GetRealtimeAuthenticationToken(
    const platform::GetRealtimeAuthenticationTokenRequest& request,
    ResultHandler<platform::GetRealtimeAuthenticationTokenResult> on_result,
    ErrorHandler on_error) {
  // The label is plain text that the compiler does not compare with the member pointer, so the two
  // have to be kept in step by hand. A wrong label would count errors under another operation.
  Timed("GetRealtimeAuthenticationToken", &BackendClient::GetRealtimeAuthenticationToken, request,
        std::move(on_result), std::move(on_error));
}

void TimedBackendClient::GetAccountInfo(const platform::GetAccountInfoRequest& request,
                                        ResultHandler<platform::GetAccountInfoResult> on_result,
                                        ErrorHandler on_error) {
  Timed("GetAccountInfo", &BackendClient::GetAccountInfo, request, std::move(on_result), std::move(on_error));
}

void TimedBackendClient::UpdateUserTitleDisplayName(
    const platform::UpdateUserTitleDisplayNameRequest& request,
    ResultHandler<platform::UpdateUserTitleDisplayNameResult> on_result,
    ErrorHandler on_error) {
  Timed("UpdateUserTitleDisplayName", &BackendClient::UpdateUserTitleDisplayName, request,
        std::move(on_result), std::move(on_error));
}

void TimedBackendClient::GetPlayerCombinedInfo(const platform::GetPlayerCombinedInfoRequest& request,
                                               ResultHandler<platform::GetPlayerCombinedInfoResult> on_result,
                                               ErrorHandler on_error) {
  Timed("GetPlayerCombinedInfo", &BackendClient::GetPlayerCombinedInfo, request,
        std::move(on_result), std::move(on_error));
}

void TimedBackendClient::GetCatalogItems(const platform::GetCatalogItemsRequest& request,
                                         ResultHandler<platform::GetCatalogItemsResult> on_result,
                                         ErrorHandler on_error) {
  Timed("GetCatalogItems", &BackendClient::GetCatalogItems, request, std::move(on_result), std::move(on_error));
}

void TimedBackendClient::GetUserInventory(const platform::GetUserInventoryRequest& request,
                                          ResultHandler<platform::GetUserInventoryResult> on_result,
                                          ErrorHandler on_error) {
  Timed("GetUserInventory", &BackendClient::GetUserInventory, request, std::move(on_result), std::move(on_error));
}

// Adding and subtracting currency answer with the same result type; their request types and labels
// keep them apart.
void TimedBackendClient::AddUserVirtualCurrency(const platform::AddUserVirtualCurrencyRequest& request,
                                                ResultHandler<platform::ModifyUserVirtualCurrencyResult> on_result,
                                                ErrorHandler on_error) {
  Timed("AddUserVirtualCurrency", &BackendClient::AddUserVirtualCurrency, request,
        std::move(on_result), std::move(on_error));
}

void TimedBackendClient::SubtractUserVirtualCurrency(
    const platform::SubtractUserVirtualCurrencyRequest& request,
    ResultHandler<platform::ModifyUserVirtualCurrencyResult> on_result,
    ErrorHandler on_error) {
  Timed("SubtractUserVirtualCurrency", &BackendClient::SubtractUserVirtualCurrency, request,
        std::move(on_result), std::move(on_error));
}

// A refused purchase is tallied as an error under "backend PurchaseItem: " and the error's kind,
// then passed to on_error as it came.
void TimedBackendClient::PurchaseItem(const platform::PurchaseItemRequest& request,
                                      ResultHandler<platform::PurchaseItemResult> on_result, ErrorHandler on_error) {
  Timed("PurchaseItem", &BackendClient::PurchaseItem, request, std::move(on_result), std::move(on_error));
}

void TimedBackendClient::GetUserData(const platform::GetUserDataRequest& request,
                                     ResultHandler<platform::GetUserDataResult> on_result, ErrorHandler on_error) {
  Timed("GetUserData", &BackendClient::GetUserData, request, std::move(on_result), std::move(on_error));
}

void TimedBackendClient::UpdateUserData(const platform::UpdateUserDataRequest& request,
                                        ResultHandler<platform::UpdateUserDataResult> on_result,
                                        ErrorHandler on_error) {
  Timed("UpdateUserData", &BackendClient::UpdateUserData, request, std::move(on_result), std::move(on_error));
}

void TimedBackendClient::GetTitleData(const platform::GetTitleDataRequest& request,
                                      ResultHandler<platform::GetTitleDataResult> on_result, ErrorHandler on_error) {
  Timed("GetTitleData", &BackendClient::GetTitleData, request, std::move(on_result), std::move(on_error));
}

void TimedBackendClient::GetTitleNews(const platform::GetTitleNewsRequest& request,
                                      ResultHandler<platform::GetTitleNewsResult> on_result, ErrorHandler on_error) {
  Timed("GetTitleNews", &BackendClient::GetTitleNews, request, std::move(on_result), std::move(on_error));
}

void TimedBackendClient::GetPlayerStatistics(const platform::GetPlayerStatisticsRequest& request,
                                             ResultHandler<platform::GetPlayerStatisticsResult> on_result,
                                             ErrorHandler on_error) {
  Timed("GetPlayerStatistics", &BackendClient::GetPlayerStatistics, request,
        std::move(on_result), std::move(on_error));
}

void TimedBackendClient::UpdatePlayerStatistics(const platform::UpdatePlayerStatisticsRequest& request,
                                                ResultHandler<platform::UpdatePlayerStatisticsResult> on_result,
                                                ErrorHandler on_error) {
  Timed("UpdatePlayerStatistics", &BackendClient::UpdatePlayerStatistics, request,
        std::move(on_result), std::move(on_error));
}

void TimedBackendClient::GetLeaderboard(const platform::GetLeaderboardRequest& request,
                                        ResultHandler<platform::GetLeaderboardResult> on_result,
                                        ErrorHandler on_error) {
  Timed("GetLeaderboard", &BackendClient::GetLeaderboard, request, std::move(on_result), std::move(on_error));
}

// Has its own label, so its errors are not mixed with those of GetLeaderboard, while the latencies
// of both go into one figure.
void TimedBackendClient::GetLeaderboardAroundPlayer(
    const platform::GetLeaderboardAroundPlayerRequest& request,
    ResultHandler<platform::GetLeaderboardAroundPlayerResult> on_result,
    ErrorHandler on_error) {
  Timed("GetLeaderboardAroundPlayer", &BackendClient::GetLeaderboardAroundPlayer, request,
        std::move(on_result), std::move(on_error));
}

void TimedBackendClient::GetFriendsList(const platform::GetFriendsListRequest& request,
                                        ResultHandler<platform::GetFriendsListResult> on_result,
                                        ErrorHandler on_error) {
  Timed("GetFriendsList", &BackendClient::GetFriendsList, request, std::move(on_result), std::move(on_error));
}

void TimedBackendClient::AddFriend(const platform::AddFriendRequest& request,
                                   ResultHandler<platform::AddFriendResult> on_result, ErrorHandler on_error) {
  Timed("AddFriend", &BackendClient::AddFriend, request, std::move(on_result), std::move(on_error));
}

void TimedBackendClient::RemoveFriend(const platform::RemoveFriendRequest& request,
                                      ResultHandler<platform::RemoveFriendResult> on_result, ErrorHandler on_error) {
  Timed("RemoveFriend", &BackendClient::RemoveFriend, request, std::move(on_result), std::move(on_error));
}

// The request is not looked into, so the errors of all server functions count under this one
// operation.
void TimedBackendClient::ExecuteServerFunction(const platform::ExecuteServerFunctionRequest& request,
                                               ResultHandler<platform::ExecuteServerFunctionResult> on_result,
                                               ErrorHandler on_error) {
  Timed("ExecuteServerFunction", &BackendClient::ExecuteServerFunction, request,
        std::move(on_result), std::move(on_error));
}

void TimedBackendClient::AndroidDevicePushNotificationRegistration(
    const platform::AndroidDevicePushNotificationRegistrationRequest& request,
    ResultHandler<platform::AndroidDevicePushNotificationRegistrationResult> on_result,
    ErrorHandler on_error) {
  Timed("AndroidDevicePushNotificationRegistration", &BackendClient::AndroidDevicePushNotificationRegistration,
        request, std::move(on_result), std::move(on_error));
}

// Timed like any other request: the clock it asks the backend for plays no part in the
// measurement, which uses the local steady clock.
void TimedBackendClient::GetTime(const platform::GetTimeRequest& request,
                                 ResultHandler<platform::GetTimeResult> on_result, ErrorHandler on_error) {
  Timed("GetTime", &BackendClient::GetTime, request, std::move(on_result), std::move(on_error));
}

}  // namespace dustup::bot
