#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/backend/error_code.h"
#include "protocol/backend/messages_json.h"

// The backend's HTTP API, as the server serves it and the phone calls it: one POST route
// per operation, the request and the result as JSON bodies (messages_json.h), the session
// ticket in the Authorization header, and a failure as a status with the error code the
// game reacts to.
namespace dustup::protocol::backend::http {

struct Route {
  std::string_view operation;  // the name in access-log lines
  std::string_view path;
  bool needs_session = true;
};

inline constexpr Route kLoginWithDeviceId{"LoginWithDeviceId", "/v1/login", false};
inline constexpr Route kGetRealtimeToken{"GetRealtimeAuthenticationToken", "/v1/realtime-token"};
inline constexpr Route kGetAccountInfo{"GetAccountInfo", "/v1/account"};
inline constexpr Route kUpdateDisplayName{"UpdateUserTitleDisplayName", "/v1/display-name"};
inline constexpr Route kGetPlayerCombinedInfo{"GetPlayerCombinedInfo", "/v1/combined-info"};
inline constexpr Route kGetCatalogItems{"GetCatalogItems", "/v1/catalog"};
inline constexpr Route kGetUserInventory{"GetUserInventory", "/v1/inventory"};
inline constexpr Route kAddUserVirtualCurrency{"AddUserVirtualCurrency", "/v1/currency/add"};
inline constexpr Route kSubtractUserVirtualCurrency{"SubtractUserVirtualCurrency",
                                                    "/v1/currency/subtract"};
inline constexpr Route kPurchaseItem{"PurchaseItem", "/v1/purchase"};
inline constexpr Route kGetUserData{"GetUserData", "/v1/data/get"};
inline constexpr Route kUpdateUserData{"UpdateUserData", "/v1/data/update"};
inline constexpr Route kGetTitleData{"GetTitleData", "/v1/title-data"};
inline constexpr Route kGetTitleNews{"GetTitleNews", "/v1/title-news"};
inline constexpr Route kGetPlayerStatistics{"GetPlayerStatistics", "/v1/statistics/get"};
inline constexpr Route kUpdatePlayerStatistics{"UpdatePlayerStatistics", "/v1/statistics/update"};
inline constexpr Route kGetLeaderboard{"GetLeaderboard", "/v1/leaderboard"};
inline constexpr Route kGetLeaderboardAroundPlayer{"GetLeaderboardAroundPlayer",
                                                   "/v1/leaderboard/around"};
inline constexpr Route kGetFriendsList{"GetFriendsList", "/v1/friends"};
inline constexpr Route kAddFriend{"AddFriend", "/v1/friends/add"};
inline constexpr Route kRemoveFriend{"RemoveFriend", "/v1/friends/remove"};
inline constexpr Route kExecuteServerFunction{"ExecuteServerFunction", "/v1/function"};
inline constexpr Route kRegisterPush{"AndroidDevicePushNotificationRegistration", "/v1/push/register"};
inline constexpr Route kGetTime{"GetTime", "/v1/time", false};
// A phone's push channel over the network: the messages waiting for one of the caller's
// devices, each handed over once. The phone asks at login and then every few seconds.
inline constexpr Route kTakePushMessages{"TakePushMessages", "/v1/push/take"};

inline constexpr std::array<Route, 25> kRoutes{
    kLoginWithDeviceId,   kGetRealtimeToken,       kGetAccountInfo,
    kUpdateDisplayName,   kGetPlayerCombinedInfo,  kGetCatalogItems,
    kGetUserInventory,    kAddUserVirtualCurrency, kSubtractUserVirtualCurrency,
    kPurchaseItem,        kGetUserData,            kUpdateUserData,
    kGetTitleData,        kGetTitleNews,           kGetPlayerStatistics,
    kUpdatePlayerStatistics, kGetLeaderboard,      kGetLeaderboardAroundPlayer,
    kGetFriendsList,      kAddFriend,              kRemoveFriend,
    kExecuteServerFunction, kRegisterPush,         kGetTime,
    kTakePushMessages};

// GET; answers 200 {"status":"ok", ...} while the server takes requests.
inline constexpr std::string_view kHealthPath = "/health";

// "Authorization: Bearer <session ticket>".
inline constexpr std::string_view kAuthorizationHeader = "Authorization";
inline constexpr std::string_view kBearerPrefix = "Bearer ";
// A retried request carries the id of its first attempt, so the server answers it from
// memory instead of applying it again (a purchase is never paid twice).
inline constexpr std::string_view kRequestIdHeader = "Request-Id";
inline constexpr std::size_t kMaxRequestIdBytes = 64;

inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;
inline constexpr int kMaxJsonDepth = 32;

// The login's answer on the wire carries the session ticket, which the phone keeps to
// itself and sends back with every later request.
struct LoginResponse {
  messages::LoginResult Result;
  std::string SessionTicket;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LoginResponse, Result, SessionTicket)

// The push channel's request and answer. `DeviceToken` is the token the device
// registered with; only messages for the caller's own account are handed over.
struct TakePushMessagesRequest {
  std::string DeviceToken;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TakePushMessagesRequest, DeviceToken)

struct PushMessageEntry {
  std::string From;  // the sender's player id; empty for the service's own confirmation
  std::string Subject;
  std::string Body;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PushMessageEntry, From, Subject, Body)

struct TakePushMessagesResponse {
  std::vector<PushMessageEntry> Messages;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TakePushMessagesResponse, Messages)

// The status a failure is answered with.
int StatusFor(ErrorCode code);

// {"code":1002,"error":"AccountBanned","errorMessage":"..."}
nlohmann::json ErrorBody(const Error& error);
// The error an answer of this status and body stands for: the body's code when it has
// one, else one chosen by the status.
Error ErrorFromAnswer(int status, std::string_view body);

// A request body: a JSON object (an empty body reads as {}) no deeper than kMaxJsonDepth.
std::optional<nlohmann::json> ParseBody(std::string_view body, std::string* problem);

// The ticket of an Authorization header value; empty when it is not "Bearer <ticket>".
std::string TicketOf(std::string_view authorization);

}  // namespace dustup::protocol::backend::http
