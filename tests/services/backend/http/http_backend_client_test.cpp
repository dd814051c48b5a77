#include <gtest/gtest.h>

#include <httplib.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/backend_client/http_backend_client.h"
#include "services/backend/http/backend_api.h"
#include "services/backend/http/backend_http_server.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

namespace wire = protocol::backend::http;
using platform::BackendError;
using platform::HttpBackendClient;
using platform::HttpBackendOptions;

// One answer of the client as the World's inbox delivers it.
template <typename Result>
struct Outcome {
  std::optional<Result> result;
  std::optional<BackendError> error;
  // Both members empty means that neither handler has run yet.
  bool done() const { return result || error; }
};

class HttpClientTest : public BackendFixture {
 protected:
  // Drains the inbox, as a World's frames do, until `done` or a few seconds pass.
  template <typename Done>
  bool Pump(Done done) {
    // A steady clock keeps the limit of 10 seconds independent of changes to the system time. The
    // wait ends as soon as done() holds, so the limit is reached only on failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      inbox_.Deliver();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Delivers once more after the loop, so an answer that arrived during the last sleep still
    // counts; done() is then asked again.
    inbox_.Deliver();
    return done();
  }

  template <typename Result, typename Request, typename Method>
  Outcome<Result> Run(HttpBackendClient& client, Method method, const Request& request) {
    // Shared with both handlers, so an answer that is delivered after Pump has given up still
    // writes to live memory and not to a finished stack frame.
    auto outcome = std::make_shared<Outcome<Result>>();
    (client.*method)(
        request, [outcome](const Result& r) { outcome->result = r; },
        [outcome](const BackendError& e) { outcome->error = e; });
    // A time-out is recorded here and leaves the returned Outcome empty, so callers still assert
    // on result or error before they read it.
    EXPECT_TRUE(Pump([&] { return outcome->done(); }));
    return *outcome;
  }

  void Login(HttpBackendClient& client, const std::string& device) {
    auto login = Run<platform::LoginResult>(client, &HttpBackendClient::LoginWithDeviceId,
                                            platform::LoginWithDeviceIdRequest{"", device, true});
    ASSERT_TRUE(login.result.has_value());
  }

  // Asks the core directly and bypasses the client under test. Account creation is off, so an
  // unknown device fails here and returns -1 instead of showing a new account's opening balance.
  std::int32_t BalanceOf(const std::string& device, const std::string& currency) {
    auto login = core_->LoginWithDevice({device, false});
    EXPECT_TRUE(login.ok());
    return login.ok() ? Balance(login->session_ticket, currency) : -1;
  }

  // The retries count attempts after the first: 1 allows two attempts in all, 0 allows one.
  HttpBackendOptions To(int port, int request_timeout_ms = 2000, int retries = 1) {
    HttpBackendOptions options;
    options.port = static_cast<std::uint16_t>(port);
    options.connect_timeout_ms = 500;
    options.request_timeout_ms = request_timeout_ms;
    options.retries = retries;
    return options;
  }

  // Lives in the base class, so it outlives the client_ of the derived fixture, which is built on
  // it.
  engine::Inbox inbox_;
};

class ServedClientTest : public HttpClientTest {
 protected:
  void SetUp() override {
    HttpClientTest::SetUp();
    if (IsSkipped()) return;
    http::BackendHttpOptions options;
    // Port 0 lets the system pick a free port. The real number is known only after Bind, which is
    // why the client is built last, from Port().
    options.port = 0;
    options.log = [](const std::string&) {};
    server_ = std::make_unique<http::BackendHttpServer>(options);
    std::string problem;
    ASSERT_TRUE(server_->Bind(&problem)) << problem;
    server_->Start(*core_);
    client_ = std::make_unique<HttpBackendClient>(To(server_->Port()), inbox_, "dustup");
  }
  void TearDown() override {
    // The client goes before the server it talks to. The check for null matters because TearDown
    // also runs after a skipped SetUp, when no server was made.
    client_.reset();
    if (server_) server_->Stop();
  }

  std::unique_ptr<http::BackendHttpServer> server_;
  std::unique_ptr<HttpBackendClient> client_;
};

TEST_F(ServedClientTest, APhonePlaysItsRecordThroughTheApiAndAnswersWaitForTheInbox) {
  bool answered = false;
  client_->LoginWithDeviceId({"", "phone-1", true}, [&](const platform::LoginResult&) { answered = true; },
                             [&](const BackendError&) { answered = true; });
  // Leaves the answer time to arrive without delivering the inbox; a handler called from a network
  // thread would set the flag in this window.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(answered) << "a handler ran outside the inbox";
  ASSERT_TRUE(Pump([&] { return answered; }));
  EXPECT_TRUE(client_->IsLoggedIn());

  auto bought = Run<platform::PurchaseItemResult>(*client_, &HttpBackendClient::PurchaseItem,
                                                  platform::PurchaseItemRequest{"guns", "gun_silver", 600, "CH"});
  ASSERT_TRUE(bought.result.has_value());
  ASSERT_EQ(bought.result->Items.size(), 1u);
  EXPECT_EQ(bought.result->Items[0].ItemId, "gun_silver");
  auto written = Run<platform::UpdateUserDataResult>(
      *client_, &HttpBackendClient::UpdateUserData,
      platform::UpdateUserDataRequest{{{"CGID", "gun_silver"}}, {}, platform::UserDataPermission::Public});
  EXPECT_TRUE(written.result.has_value());
  auto stats = Run<platform::UpdatePlayerStatisticsResult>(
      *client_, &HttpBackendClient::UpdatePlayerStatistics,
      platform::UpdatePlayerStatisticsRequest{{{"Kills", 3}}});
  EXPECT_TRUE(stats.result.has_value());

  // Reads back in one call what the three writes above left: 1000 - 600 = 400 silver, the one gun,
  // the CGID entry with its Public permission, and 3 kills.
  auto combined = Run<platform::GetPlayerCombinedInfoResult>(
      *client_, &HttpBackendClient::GetPlayerCombinedInfo,
      platform::GetPlayerCombinedInfoRequest{"", {false, true, {}, true, false, true, {}, true}});
  ASSERT_TRUE(combined.result.has_value());
  const auto& payload = combined.result->InfoResultPayload;
  EXPECT_EQ(payload.UserVirtualCurrency.at("CH"), 400);
  ASSERT_EQ(payload.UserInventory.size(), 1u);
  EXPECT_EQ(payload.UserData.at("CGID").Value, "gun_silver");
  EXPECT_EQ(payload.UserData.at("CGID").Permission, platform::UserDataPermission::Public);
  ASSERT_EQ(payload.PlayerStatistics.size(), 1u);
  EXPECT_EQ(payload.PlayerStatistics[0].Value, 3);
}

TEST_F(ServedClientTest, TheCoresErrorsArriveWithTheirCodes) {
  Login(*client_, "phone-1");
  auto poor = Run<platform::ModifyUserVirtualCurrencyResult>(
      *client_, &HttpBackendClient::SubtractUserVirtualCurrency,
      platform::SubtractUserVirtualCurrencyRequest{"CH", 5000, "", "", ""});
  ASSERT_TRUE(poor.error.has_value());
  EXPECT_EQ(poor.error->Error, platform::BackendErrorCode::InsufficientFunds);

  // A second client on the same inbox, with a login state of its own: its failed login leaves it
  // logged out, although client_ is logged in.
  HttpBackendClient other(To(server_->Port()), inbox_);
  auto missing = Run<platform::LoginResult>(other, &HttpBackendClient::LoginWithDeviceId,
                                            platform::LoginWithDeviceIdRequest{"", "nobody", false});
  ASSERT_TRUE(missing.error.has_value());
  EXPECT_EQ(missing.error->Error, platform::BackendErrorCode::AccountNotFound);
  EXPECT_FALSE(other.IsLoggedIn());
}

// A listening socket that never answers: connecting works, the answer never comes.
class SilentServer {
 public:
  // Nothing ever accepts. The system completes connections to a listening socket by itself, so a
  // client connects and sends, and then waits for its own time-out.
  SilentServer() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(fd_, 8);
    socklen_t length = sizeof(address);
    // The address was bound with port 0, so the port the system chose has to be read back.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

TEST_F(HttpClientTest, AServerThatCannotBeReachedOrDoesNotAnswerIsServiceUnavailable) {
  SilentServer silent;
  int closed_port = 0;
  {
    // Bound and closed again at the end of this scope, which yields a port number that nothing is
    // listening on.
    SilentServer gone;
    closed_port = gone.port();
  }
  struct Case {
    const char* what;
    int port;
  };
  for (Case c : {Case{"nothing listening", closed_port}, Case{"no answer", silent.port()}}) {
    SCOPED_TRACE(c.what);
    // Waits of 200 ms keep both cases short, so that even with the one retry the client gives up
    // well within Pump's limit.
    HttpBackendClient client(To(c.port, 200, 1), inbox_);
    auto login = Run<platform::LoginResult>(client, &HttpBackendClient::LoginWithDeviceId,
                                            platform::LoginWithDeviceIdRequest{"", "phone", true});
    ASSERT_TRUE(login.error.has_value());
    EXPECT_EQ(login.error->Error, platform::BackendErrorCode::ServiceUnavailable);
    EXPECT_EQ(login.error->Code(), 1123);
  }
}

// The backend's API with one twist: the first answer to a purchase is held back past the
// phone's time-out, as if lost on the way, after the purchase was made.
class LossyServer {
 public:
  // The router's callback refers to replays_, a member set up after router_. That holds because
  // lines are written for requests, and the serving thread starts as the constructor's last step.
  LossyServer(BackendCore& core, std::chrono::milliseconds hold)
      : router_(http::ApiRouter::Options{std::chrono::minutes(1), 100, [this](const std::string& line) {
          // A line with this mark stands for an answer given from the router's memory, which is
          // how a test learns that a retry did not buy again.
          if (line.find("replayed=true") != std::string::npos) ++replays_;
        }}) {
    http::AddBackendRoutes(router_, core);
    for (const wire::Route& route : wire::kRoutes) {
      // The route is captured by value, since the handler outlives the loop.
      server_.Post(std::string(route.path), [this, hold, route](const httplib::Request& request,
                                                               httplib::Response& response) {
        http::ApiReply reply = router_.Handle({request.path, request.get_header_value("Authorization"),
                                               request.get_header_value("Request-Id"), request.body});
        // The order is what makes this a lost answer: Handle has already made the purchase when
        // the sleep begins. The path is compared first, so a login does not use up the hold, and
        // held_++ is 0 just once, so the retry is answered without delay.
        if (route.path == wire::kPurchaseItem.path && held_++ == 0) std::this_thread::sleep_for(hold);
        response.status = reply.status;
        response.set_content(reply.body, "application/json");
      });
    }
    // Binding happens before the thread starts, so port() is valid as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LossyServer() {
    // Stopping makes the listening call return, and the join then ends the thread before the
    // router and server it uses are destroyed.
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  int replays() const { return replays_; }

 private:
  http::ApiRouter router_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Atomic, as is the counter below, because the server handles requests on several threads and
  // the test reads replays_ from its own.
  std::atomic<int> held_{0};
  std::atomic<int> replays_{0};
};

TEST_F(HttpClientTest, APurchaseWhoseAnswerWasLostIsRetriedAndPaidOnce) {
  // The hold of 600 ms is longer than the client's 250 ms, so the first attempt times out although
  // the purchase went through.
  LossyServer server(*core_, std::chrono::milliseconds(600));
  HttpBackendClient client(To(server.port(), 250, 1), inbox_);
  Login(client, "phone-1");
  auto bought = Run<platform::PurchaseItemResult>(client, &HttpBackendClient::PurchaseItem,
                                                  platform::PurchaseItemRequest{"guns", "gun_silver", 600, "CH"});
  ASSERT_TRUE(bought.result.has_value()) << (bought.error ? bought.error->GenerateErrorReport() : "");
  EXPECT_EQ(bought.result->Items.size(), 1u);
  // The retry was recognised as the same request and answered from memory. One payment leaves 1000
  // - 600 = 400.
  EXPECT_EQ(server.replays(), 1);
  EXPECT_EQ(BalanceOf("phone-1", "CH"), 400);
}

TEST_F(HttpClientTest, WithoutRetriesALostAnswerIsServiceUnavailableAndStillPaidOnce) {
  LossyServer server(*core_, std::chrono::milliseconds(600));
  // With no retries the single time-out is final, so the client reports an error for a purchase
  // that was in fact made: no replay is counted, yet the balance below is 400.
  HttpBackendClient client(To(server.port(), 250, 0), inbox_);
  Login(client, "phone-1");
  auto bought = Run<platform::PurchaseItemResult>(client, &HttpBackendClient::PurchaseItem,
                                                  platform::PurchaseItemRequest{"guns", "gun_silver", 600, "CH"});
  ASSERT_TRUE(bought.error.has_value());
  EXPECT_EQ(bought.error->Error, platform::BackendErrorCode::ServiceUnavailable);
  EXPECT_EQ(server.replays(), 0);
  EXPECT_EQ(BalanceOf("phone-1", "CH"), 400);
}

// Plain HTTP carries the login, its ticket and the realtime token in clear: the phone
// sends them so only to this machine, or to another when told it may.
TEST_F(HttpClientTest, PlainHttpOffThisMachineIsRefusedUnlessToldInsecure) {
  struct Case {
    const char* host;
    bool insecure;
    bool refused;
  };
  // 192.0.2.1 is a documentation address: nothing answers there, so an attempt fails late.
  for (const Case& c : {Case{"192.0.2.1", false, true}, Case{"192.0.2.1", true, false},
                        Case{"10.1.2.3", false, true}, Case{"localhost", false, false}}) {
    HttpBackendOptions options;
    options.host = c.host;
    options.port = 9;  // discard: nothing listens on loopback either
    options.connect_timeout_ms = 100;
    options.retries = 0;
    options.insecure = c.insecure;
    HttpBackendClient client(options, inbox_);
    auto login = Run<platform::LoginResult>(client, &HttpBackendClient::LoginWithDeviceId,
                                            platform::LoginWithDeviceIdRequest{"", "plain-http", true});
    ASSERT_TRUE(login.error.has_value()) << c.host;
    EXPECT_EQ(login.error->Error, platform::BackendErrorCode::ServiceUnavailable);
    EXPECT_EQ(login.error->ErrorMessage.find("in clear") != std::string::npos, c.refused)
        << c.host << ": " << login.error->ErrorMessage;
  }
}

}  // namespace
}  // namespace dustup::services::backend::testing
