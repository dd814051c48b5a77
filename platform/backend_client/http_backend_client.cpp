#include "platform/backend_client/http_backend_client.h"

#include <httplib.h>

#include <random>

#include "protocol/backend/loopback.h"

namespace dustup::platform {
namespace {

namespace wire = protocol::backend::http;

// Long enough that two phones never pick the same one; the server keys its memory of
// answers by session and request id together.
std::string NewRequestId() {
  // One generator per thread, seeded on its first use there, so drawing an id needs no lock.
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  // Two 64-bit words give 16 hex digits each, so an id has 32 characters. The lowest four bits are
  // written first: a word ending in 0x1a starts its half with "a1".
  for (int word = 0; word < 2; ++word) {
    std::uint64_t bits = random();
    for (int i = 0; i < 16; ++i, bits >>= 4) id += kHex[bits & 0xF];
  }
  return id;
}

// Used when no attempt got an HTTP response at all; an error status from the server goes through
// ErrorFromAnswer instead.
BackendError Unreachable(const std::string& problem) {
  return BackendError{BackendErrorCode::ServiceUnavailable,
                      "the backend service cannot be reached (" + problem + ")"};
}

}  // namespace

// Defined here so that the header does not need httplib. The one instance lives on the worker's
// stack and is only used by jobs running there, so it has no lock.
struct HttpBackendClient::Connection {
  std::unique_ptr<httplib::Client> client;
};

// The thread starts in the body, once the members are initialised, because Work reads options_ at
// once. The inbox is held by reference and must outlive this client.
HttpBackendClient::HttpBackendClient(HttpBackendOptions options, engine::Inbox& inbox,
                                     std::string title_id)
    : options_(std::move(options)), inbox_(inbox), title_id_(std::move(title_id)) {
  worker_ = std::thread([this] { Work(); });
}

// Jobs still queued are dropped without calling either handler. A job already running is finished
// first, retries included, so join can block for as long as that exchange takes.
HttpBackendClient::~HttpBackendClient() {
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    // Set under the lock so that the worker cannot miss it between testing its wait condition and
    // going to sleep.
    stopping_ = true;
    queue_.clear();
  }
  queue_ready_.notify_all();
  if (worker_.joinable()) worker_.join();
}

// An empty observer turns the reports off. Fail works on a copy, so a call already under way may
// still reach the previous observer.
void HttpBackendClient::SetFailureObserver(FailureObserver observer) {
  std::lock_guard<std::mutex> lock(session_mutex_);
  observer_ = std::move(observer);
}

// Returns a copy, as the worker may replace the id during a login. It is empty until a login
// answer has been read.
std::string HttpBackendClient::PlayFabId() const {
  std::lock_guard<std::mutex> lock(session_mutex_);
  return player_id_;
}

void HttpBackendClient::Enqueue(Job job) {
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    // A job that arrives during shutdown is discarded, and neither of its handlers will run.
    if (stopping_) return;
    queue_.push_back(std::move(job));
  }
  // Notified after the lock is released, so the woken worker does not run straight into a held
  // mutex.
  queue_ready_.notify_one();
}

// The options are read once, when the thread starts, and the same httplib client then serves every
// job.
void HttpBackendClient::Work() {
  Connection connection;
  const std::string scheme = options_.tls ? "https://" : "http://";
  connection.client = std::make_unique<httplib::Client>(scheme + options_.host + ":" +
                                                        std::to_string(options_.port));
  connection.client->set_connection_timeout(std::chrono::milliseconds(options_.connect_timeout_ms));
  connection.client->set_read_timeout(std::chrono::milliseconds(options_.request_timeout_ms));
  connection.client->set_write_timeout(std::chrono::milliseconds(options_.request_timeout_ms));
  // Keeps the connection open between jobs, saving a new TCP or TLS handshake for each request.
  connection.client->set_keep_alive(true);
  // Sends small request bodies at once instead of letting TCP hold them back to fill a packet.
  connection.client->set_tcp_nodelay(true);
  if (options_.tls) {
    // A certificate that fails the check makes the post fail without a response, so the game sees
    // it as ServiceUnavailable.
    connection.client->enable_server_certificate_verification(true);
    if (!options_.ca_file.empty()) connection.client->set_ca_cert_path(options_.ca_file.c_str());
  }
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(queue_mutex_);
      // The condition covers spurious wake-ups as well as jobs queued before the worker began to
      // wait.
      queue_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping is tested before the queue, so shutdown wins over waiting work.
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock, so callers can keep queueing during a slow request. Since jobs run in
    // order, a request queued behind a login is sent after that login has stored its ticket.
    job(connection);
  }
}

// Any HTTP response counts as reached, whatever its status; the caller judges the status. Only a
// failure to get a response is retried.
HttpBackendClient::Answer HttpBackendClient::Exchange(Connection& connection,
                                                      const wire::Route& route,
                                                      const std::string& body,
                                                      const std::string& request_id) {
  httplib::Headers headers{{std::string(wire::kRequestIdHeader), request_id}};
  {
    // The ticket is read when the request is sent, not when it was queued. The lock covers only
    // this copy, not the network call, and without a ticket no authorization header is added.
    std::lock_guard<std::mutex> lock(session_mutex_);
    if (!ticket_.empty()) {
      headers.emplace(std::string(wire::kAuthorizationHeader),
                      std::string(wire::kBearerPrefix) + ticket_);
    }
  }
  Answer answer;
  // The first attempt is not a retry: retries = 1 allows two posts, for attempts 0 and 1, and
  // retries = 0 allows one.
  for (int attempt = 0; attempt <= options_.retries; ++attempt) {
    httplib::Result result =
        connection.client->Post(std::string(route.path), headers, body, "application/json");
    if (result) {
      answer.reached = true;
      answer.status = result->status;
      answer.body = result->body;
      return answer;
    }
    // Each failed attempt overwrites the text, so the error reports the last problem.
    answer.problem = httplib::to_string(result.error());
    // The same request id goes out again: if the first attempt did arrive, the server
    // answers from memory rather than applying it twice.
  }
  return answer;
}

bool HttpBackendClient::RefusesPlainHttp() const {
  return !options_.tls && !options_.insecure && !protocol::backend::IsLoopbackHost(options_.host);
}

void HttpBackendClient::Fail(std::string_view operation, BackendError error,
                             ErrorHandler on_error) {
  FailureObserver observer;
  {
    std::lock_guard<std::mutex> lock(session_mutex_);
    // Copied so that the observer is called without the lock; otherwise an observer calling
    // PlayFabId or SetFailureObserver would deadlock.
    observer = observer_;
  }
  // Must come before the post below, which moves the error away.
  if (observer) observer(operation, error);
  // The posted closure owns the handler and the error and does not capture this client, so it does
  // not need the client to exist when it runs.
  inbox_.Post([handler = std::move(on_error), error = std::move(error)] {
    if (handler) handler(error);
  });
}

template <typename Out, typename Request>
void HttpBackendClient::Send(const wire::Route& route, const Request& request,
                             ResultHandler<Out> on_result, ErrorHandler on_error,
                             std::function<Out(const nlohmann::json&)> read) {
  std::string body = nlohmann::json(request).dump(-1, ' ', false,
                                                  nlohmann::json::error_handler_t::replace);
  Enqueue([this, route, body = std::move(body), on_result = std::move(on_result),
           on_error = std::move(on_error), read = std::move(read)](Connection& connection) mutable {
    if (RefusesPlainHttp()) {
      return Fail(route.operation,
                  BackendError{BackendErrorCode::ServiceUnavailable,
                               "plain HTTP to " + options_.host +
                                   ", off this machine, would carry the login and its tokens in clear: "
                                   "reach it over HTTPS with its CA (--server-ca), or allow it with --insecure"},
                  std::move(on_error));
    }
    Answer answer = Exchange(connection, route, body, NewRequestId());
    if (!answer.reached) return Fail(route.operation, Unreachable(answer.problem), std::move(on_error));
    if (answer.status != 200) {
      const protocol::backend::Error error = wire::ErrorFromAnswer(answer.status, answer.body);
      return Fail(route.operation, BackendError{error.code, error.message}, std::move(on_error));
    }
    std::optional<Out> out;
    try {
      nlohmann::json parsed = nlohmann::json::parse(answer.body);
      out = read ? read(parsed) : parsed.get<Out>();
    } catch (const nlohmann::json::exception&) {
      return Fail(route.operation,
                  BackendError{BackendErrorCode::InternalError,
                               "the backend's answer could not be read"},
                  std::move(on_error));
    }
    inbox_.Post([handler = std::move(on_result), out = std::move(*out)] {
      if (handler) handler(out);
    });
  });
}

void HttpBackendClient::LoginWithDeviceId(const LoginWithDeviceIdRequest& request,
                                          ResultHandler<LoginResult> on_result,
                                          ErrorHandler on_error) {
  LoginWithDeviceIdRequest sent = request;
  // A title id set by the caller wins; the client's own only fills an empty one.
  if (sent.TitleId.empty()) sent.TitleId = title_id_;
  // Out is named explicitly because it cannot be deduced from a lambda passed as the std::function
  // reader.
  Send<LoginResult>(wire::kLoginWithDeviceId, sent, std::move(on_result), std::move(on_error),
                    [this](const nlohmann::json& body) {
                      auto login = body.get<wire::LoginResponse>();
                      // Runs on the worker before the result is posted, so PlayFabId and
                      // IsLoggedIn are already up to date when on_result is called. If the
                      // conversion above throws, the earlier session stays as it was.
                      std::lock_guard<std::mutex> lock(session_mutex_);
                      ticket_ = login.SessionTicket;
                      player_id_ = login.Result.PlayFabId;
                      // An empty ticket counts as not logged in, matching Exchange, which then
                      // sends no authorization header. The flag is atomic because IsLoggedIn reads
                      // it without the lock.
                      logged_in_ = !ticket_.empty();
                      return login.Result;
                    });
}

// Here and in the methods below, Out is deduced from the result handler's type and the answer body
// is converted directly to it.
void HttpBackendClient::GetRealtimeAuthenticationToken(
    const GetRealtimeAuthenticationTokenRequest& request,
    ResultHandler<GetRealtimeAuthenticationTokenResult> on_result, ErrorHandler on_error) {
  Send(wire::kGetRealtimeToken, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetAccountInfo(const GetAccountInfoRequest& request,
                                       ResultHandler<GetAccountInfoResult> on_result,
                                       ErrorHandler on_error) {
  Send(wire::kGetAccountInfo, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::UpdateUserTitleDisplayName(
    const UpdateUserTitleDisplayNameRequest& request,
    ResultHandler<UpdateUserTitleDisplayNameResult> on_result, ErrorHandler on_error) {
  Send(wire::kUpdateDisplayName, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetPlayerCombinedInfo(const GetPlayerCombinedInfoRequest& request,
                                              ResultHandler<GetPlayerCombinedInfoResult> on_result,
                                              ErrorHandler on_error) {
  Send(wire::kGetPlayerCombinedInfo, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetCatalogItems(const GetCatalogItemsRequest& request,
                                        ResultHandler<GetCatalogItemsResult> on_result,
                                        ErrorHandler on_error) {
  Send(wire::kGetCatalogItems, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetUserInventory(const GetUserInventoryRequest& request,
                                         ResultHandler<GetUserInventoryResult> on_result,
                                         ErrorHandler on_error) {
  Send(wire::kGetUserInventory, request, std::move(on_result), std::move(on_error));
}

// ServiceUnavailable does not prove that the balance is unchanged, as only the answer may have
// been lost. Calling again sends a new request id, which the server sees as a separate change.
void HttpBackendClient::AddUserVirtualCurrency(
    const AddUserVirtualCurrencyRequest& request,
    ResultHandler<ModifyUserVirtualCurrencyResult> on_result, ErrorHandler on_error) {
  Send(wire::kAddUserVirtualCurrency, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::SubtractUserVirtualCurrency(
    const SubtractUserVirtualCurrencyRequest& request,
    ResultHandler<ModifyUserVirtualCurrencyResult> on_result, ErrorHandler on_error) {
  Send(wire::kSubtractUserVirtualCurrency, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::PurchaseItem(const PurchaseItemRequest& request,
                                     ResultHandler<PurchaseItemResult> on_result,
                                     ErrorHandler on_error) {
  Send(wire::kPurchaseItem, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetUserData(const GetUserDataRequest& request,
                                    ResultHandler<GetUserDataResult> on_result,
                                    ErrorHandler on_error) {
  Send(wire::kGetUserData, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::UpdateUserData(const UpdateUserDataRequest& request,
                                       ResultHandler<UpdateUserDataResult> on_result,
                                       ErrorHandler on_error) {
  Send(wire::kUpdateUserData, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetTitleData(const GetTitleDataRequest& request,
                                     ResultHandler<GetTitleDataResult> on_result,
                                     ErrorHandler on_error) {
  Send(wire::kGetTitleData, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetTitleNews(const GetTitleNewsRequest& request,
                                     ResultHandler<GetTitleNewsResult> on_result,
                                     ErrorHandler on_error) {
  Send(wire::kGetTitleNews, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetPlayerStatistics(const GetPlayerStatisticsRequest& request,
                                            ResultHandler<GetPlayerStatisticsResult> on_result,
                                            ErrorHandler on_error) {
  Send(wire::kGetPlayerStatistics, request, std::move(on_result), std::move(on_error));
}

// A GetPlayerStatistics call made right after this one is sent only when this exchange has ended,
// since both wait in the same queue.
void HttpBackendClient::UpdatePlayerStatistics(
    const UpdatePlayerStatisticsRequest& request,
    ResultHandler<UpdatePlayerStatisticsResult> on_result, ErrorHandler on_error) {
  Send(wire::kUpdatePlayerStatistics, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetLeaderboard(const GetLeaderboardRequest& request,
                                       ResultHandler<GetLeaderboardResult> on_result,
                                       ErrorHandler on_error) {
  Send(wire::kGetLeaderboard, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetLeaderboardAroundPlayer(
    const GetLeaderboardAroundPlayerRequest& request,
    ResultHandler<GetLeaderboardAroundPlayerResult> on_result, ErrorHandler on_error) {
  Send(wire::kGetLeaderboardAroundPlayer, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetFriendsList(const GetFriendsListRequest& request,
                                       ResultHandler<GetFriendsListResult> on_result,
                                       ErrorHandler on_error) {
  Send(wire::kGetFriendsList, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::AddFriend(const AddFriendRequest& request,
                                  ResultHandler<AddFriendResult> on_result, ErrorHandler on_error) {
  Send(wire::kAddFriend, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::RemoveFriend(const RemoveFriendRequest& request,
                                     ResultHandler<RemoveFriendResult> on_result,
                                     ErrorHandler on_error) {
  Send(wire::kRemoveFriend, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::ExecuteServerFunction(const ExecuteServerFunctionRequest& request,
                                              ResultHandler<ExecuteServerFunctionResult> on_result,
                                              ErrorHandler on_error) {
  Send(wire::kExecuteServerFunction, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::AndroidDevicePushNotificationRegistration(
    const AndroidDevicePushNotificationRegistrationRequest& request,
    ResultHandler<AndroidDevicePushNotificationRegistrationResult> on_result,
    ErrorHandler on_error) {
  Send(wire::kRegisterPush, request, std::move(on_result), std::move(on_error));
}

void HttpBackendClient::GetTime(const GetTimeRequest& request,
                                ResultHandler<GetTimeResult> on_result, ErrorHandler on_error) {
  Send(wire::kGetTime, request, std::move(on_result), std::move(on_error));
}

// Not part of the BackendClient interface, so callers need this concrete type. It shares the queue
// with the game's requests and waits behind them.
void HttpBackendClient::TakePushMessages(const std::string& device_token,
                                         ResultHandler<wire::TakePushMessagesResponse> on_result,
                                         ErrorHandler on_error) {
  Send(wire::kTakePushMessages, wire::TakePushMessagesRequest{device_token}, std::move(on_result),
       std::move(on_error));
}

}  // namespace dustup::platform
