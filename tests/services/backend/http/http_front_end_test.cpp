#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend_client/http_backend_client.h"
#include "services/backend/http/backend_http_server.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

// The threads of this process, as the kernel lists them.
int ThreadCount() {
  // Linux keeps one entry here per live thread, so the count covers the test's own threads as well
  // as the server's. A result of -1 means the directory could not be opened.
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks)) {
    // Thread entries are named by number; only "." and ".." begin with a dot.
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count;
}

// A client that writes the bytes it is given and reads answers as they come, so a test
// can send what no real client would and see exactly when the server hangs up.
class RawClient {
 public:
  struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    // Parsing runs with exceptions off, so a body that is not JSON gives a discarded value, which
    // is no object, and the result is 0. Tests therefore read 0 as "no game error in this answer".
    int code() const {
      auto json = nlohmann::json::parse(body, nullptr, false);
      return json.is_object() ? json.value("code", 0) : 0;
    }
  };

  // `receive_buffer`: a small one makes a client that reads slowly. `source`: the loopback
  // address it comes from (127.0.0.1 unless told), so a test can have several clients'
  // addresses on one machine.
  explicit RawClient(std::uint16_t port, int receive_buffer = 0, const char* source = nullptr)
      : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    timeval wait{3, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    if (source != nullptr) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      ::inet_pton(AF_INET, source, &from.sin_addr);
      ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  void Send(const std::string& bytes) {
    // send may take only part of the bytes, so the loop goes on from where the last call ended.
    for (std::size_t sent = 0; sent < bytes.size();) {
      // Without MSG_NOSIGNAL, writing to a connection the server has already closed would raise
      // SIGPIPE and end the whole test process.
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      // A failed send is not reported. A server may refuse and close before it has taken
      // everything, and the test judges that by what it reads back.
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  // Sends copies of `bytes` without ever blocking until the server stops taking them (or
  // `most` copies went); how many went whole.
  int Flood(const std::string& bytes, int most) {
    int sent = 0;
    // Bytes of the current copy already sent. If send takes 10 of the 33 bytes of kHealth, the
    // next call offers the other 23, so the requests stay well formed on the wire.
    std::size_t partial = 0;
    auto quiet_since = std::chrono::steady_clock::now();
    // The 300 ms count from the last accepted byte, not from the start, so a server that is slow
    // but still reading keeps the flood going.
    while (sent < most && std::chrono::steady_clock::now() - quiet_since < std::chrono::milliseconds(300)) {
      const ssize_t n = ::send(fd_, bytes.data() + partial, bytes.size() - partial, MSG_NOSIGNAL | MSG_DONTWAIT);
      // A full socket buffer and a broken connection both land here; either way the quiet period
      // runs out and the loop ends.
      if (n <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      quiet_since = std::chrono::steady_clock::now();
      partial += static_cast<std::size_t>(n);
      // Only whole copies are counted. A copy cut short when the flood ends has been partly sent
      // but is left out of the result.
      if (partial == bytes.size()) {
        partial = 0;
        ++sent;
      }
    }
    return sent;
  }

  // Reads answers until the connection ends; how many came whole.
  int DrainAnswers() {
    // Read gives nothing on a hang-up and also after 3 s of silence, so either ends the count. An
    // answer cut off in the middle is not counted.
    int answers = 0;
    while (Read().has_value()) ++answers;
    return answers;
  }

  // The next answer; none when the connection closed or nothing whole came in 3 s.
  std::optional<Answer> Read() {
    std::size_t head_end;
    // The buffer may already hold this answer from an earlier recv, so it is searched before the
    // socket is read again.
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return std::nullopt;
    }
    Answer answer;
    std::string head = buffer_.substr(0, head_end);
    // In "HTTP/1.1 200 OK" the version and its space fill offsets 0 to 8, so the status is the
    // three characters from 9.
    answer.status = std::atoi(head.substr(9, 3).c_str());
    // `at` stands on the line break before each header, which skips the status line. The head was
    // cut before its final blank line, so the last header has no break after it and `next` becomes
    // npos, ending the loop.
    for (std::size_t at = head.find("\r\n"); at != std::string::npos;) {
      const std::size_t next = head.find("\r\n", at + 2);
      const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      const std::size_t colon = line.find(':');
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      // Skips the colon and the one space expected after it: "Connection: close" gives "close". A
      // header sent twice keeps its last value.
      answer.headers[name] = colon == std::string::npos ? "" : line.substr(colon + 2);
      at = next;
    }
    // An answer without a Content-Length is taken to have an empty body.
    const std::size_t length = std::stoul(answer.headers.count("content-length") ? answer.headers["content-length"] : "0");
    while (buffer_.size() < head_end + 4 + length) {
      if (!Fill()) return std::nullopt;
    }
    answer.body = buffer_.substr(head_end + 4, length);
    // Drops exactly this answer, its 4-byte blank line included. Whatever follows stays for the
    // next Read, which is how pipelined answers are told apart.
    buffer_.erase(0, head_end + 4 + length);
    return answer;
  }

  // Whether the server hangs up within 3 s, having sent nothing more.
  bool ClosedByServer() {
    // Bytes received but not yet read as an answer mean the server did send something more.
    if (!buffer_.empty()) return false;
    char byte;
    const ssize_t n = ::recv(fd_, &byte, 1, 0);
    // recv gives 0 for an orderly close. A reset counts too, since a server that closes with
    // unread bytes from the client can cause one. A timeout is also negative but has another
    // errno, so it gives false.
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }

  // Whether the server has said nothing, answer or hang-up, so far.
  bool Silent() {
    pollfd watch{fd_, POLLIN, 0};
    // poll reports a hang-up as readable too, so a zero result rules out both an answer and a
    // close. The timeout of 0 makes this a look, not a wait.
    return buffer_.empty() && ::poll(&watch, 1, 0) == 0;
  }

  // Whether the connection is open right now (nothing said and no hang-up waiting).
  bool OpenNow() {
    pollfd watch{fd_, POLLIN, 0};
    if (::poll(&watch, 1, 0) == 0) return true;
    char byte;
    // Peeking leaves the byte for a later Read. Data waiting to be read counts as open, while end
    // of stream or an error gives false.
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
  }

 private:
  bool Fill() {
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  bool connected_ = false;
  // Bytes received and not yet returned by Read; they can hold part of an answer or several.
  std::string buffer_;
};

// Neither request names a Connection header, so under HTTP/1.1 both leave the connection open and
// can be sent again on it.
const std::string kTime = "POST /v1/time HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
const std::string kHealth = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";

class FrontEndTest : public BackendFixture {
 protected:
  static http::BackendHttpOptions Options() {
    http::BackendHttpOptions options;
    // Port 0 makes the kernel pick a free port, so tests do not collide; the real number is known
    // only after Bind.
    options.port = 0;
    options.log = [](const std::string&) {};
    return options;
  }
  void Serve(http::BackendHttpOptions options) {
    server_ = std::make_unique<http::BackendHttpServer>(std::move(options));
    std::string problem;
    // If Bind fails, Serve returns here and Start is not reached; the reason is printed with the
    // failure.
    ASSERT_TRUE(server_->Bind(&problem)) << problem;
    server_->Start(*core_);
  }
  void TearDown() override {
    // server_ is null when a test ended before Serve. After the shutdown test this is a second
    // call to Stop.
    if (server_) server_->Stop();
  }
  std::uint16_t Port() const { return server_->Port(); }

  std::unique_ptr<http::BackendHttpServer> server_;
};

TEST_F(FrontEndTest, AnswersEachWayOfAskingInOrderAndClosesWhenItShould) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> statuses;
    bool open_after;
    // Empty means the answer must carry no Connection header at all, since looking up a missing
    // name in the headers gives an empty string.
    std::string connection_header = "";  // of the last answer
  };
  // One byte past the bound is the smallest body that must be refused.
  const std::string big_body(protocol::backend::http::kMaxBodyBytes + 1, ' ');
  // The pipelined case shows that 404 and 405 leave the connection open for the requests behind
  // them, while the 400, 411, 413 and 431 cases end it. The row with kHealth after "Connection:
  // close" expects one status, so an answer to that second request would fail the close check.
  const std::vector<Case> cases{
      {"HTTP/1.1 is kept alive", kTime, {200}, true},
      {"Connection: close", "POST /v1/time HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n", {200},
       false, "close"},
      {"nothing read after Connection: close",
       "POST /v1/time HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n" + kHealth, {200}, false, "close"},
      {"HTTP/1.0 closes", "POST /v1/time HTTP/1.0\r\nContent-Length: 0\r\n\r\n", {200}, false, "close"},
      {"HTTP/1.0 asking to be kept", "POST /v1/time HTTP/1.0\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n",
       {200}, true, "keep-alive"},
      {"pipelined, answered in order",
       kTime + "POST /v1/no-such-thing HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}" + kHealth +
           "GET /v1/time HTTP/1.1\r\n\r\n" + kTime,
       {200, 404, 200, 405, 200}, true},
      {"a body over the bound",
       "POST /v1/time HTTP/1.1\r\nContent-Length: " + std::to_string(big_body.size()) + "\r\n\r\n" + big_body, {413},
       false, "close"},
      {"a malformed request line", "POST /v1/time\r\nContent-Length: 0\r\n\r\n", {400}, false, "close"},
      {"a malformed header", "POST /v1/time HTTP/1.1\r\nContent Length: 0\r\n\r\n", {400}, false, "close"},
      {"headers over the bound", "GET /health HTTP/1.1\r\nX-Pad: " + std::string(20000, 'a') + "\r\n\r\n", {431},
       false, "close"},
      {"a chunked body", "POST /v1/time HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", {411},
       false, "close"},
  };
  Serve(Options());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client(Port());
    ASSERT_TRUE(client.connected());
    client.Send(c.bytes);
    std::optional<RawClient::Answer> answer;
    for (int status : c.statuses) {
      answer = client.Read();
      ASSERT_TRUE(answer.has_value());
      EXPECT_EQ(answer->status, status);
      // Every refusal carries the game's error, as a handler's does.
      if (status >= 400) {
        EXPECT_NE(answer->code(), 0) << answer->body;
      }
    }
    EXPECT_EQ(answer->headers["connection"], c.connection_header);
    if (c.open_after) {
      // A further request proves more than an open socket would: the server must still be reading
      // and answering on it.
      client.Send(kTime);
      auto again = client.Read();
      ASSERT_TRUE(again.has_value()) << "the kept-alive connection did not answer again";
      EXPECT_EQ(again->status, 200);
    } else {
      EXPECT_TRUE(client.ClosedByServer());
    }
  }
}

// What a phone sends when it retries: the same request, the same session, the same id.
std::string Post(const protocol::backend::http::Route& route, const std::string& ticket,
                 const std::string& request_id, const std::string& body) {
  namespace wire = protocol::backend::http;
  return "POST " + std::string(route.path) + " HTTP/1.1\r\nHost: x\r\n" + std::string(wire::kAuthorizationHeader) +
         ": " + std::string(wire::kBearerPrefix) + ticket + "\r\n" + std::string(wire::kRequestIdHeader) + ": " +
         request_id + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The server's own options, as dustup-server builds them: a lost answer retried is
// answered again from memory, never carried out twice.
TEST_F(FrontEndTest, APurchaseAndAFeeRetriedWithOneRequestIdAreCarriedOutOnce) {
  namespace wire = protocol::backend::http;
  Serve(Options());
  const std::string ticket = NewPlayer("device-retry");
  struct Case {
    const char* what;
    wire::Route route;
    std::string body;
  };
  const Case cases[] = {
      {"a purchase", wire::kPurchaseItem,
       R"({"CatalogVersion":"guns","ItemId":"gun_silver","Price":600,"VirtualCurrency":"CH"})"},
      {"an entry fee", wire::kSubtractUserVirtualCurrency, R"({"VirtualCurrency":"CH","Amount":50})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RawClient::Answer> answers;
    // The retry comes on a new connection, as after a connection lost with its answer.
    for (int attempt = 0; attempt < 2; ++attempt) {
      RawClient client(Port());
      client.Send(Post(c.route, ticket, std::string("retry-") + c.what, c.body));
      auto answer = client.Read();
      ASSERT_TRUE(answer.has_value());
      answers.push_back(*answer);
    }
    EXPECT_EQ(answers[0].status, 200) << answers[0].body;
    EXPECT_EQ(answers[1].status, answers[0].status);
    EXPECT_EQ(answers[1].body, answers[0].body);
  }
  EXPECT_EQ(Balance(ticket, "CH"), 1000 - 600 - 50);
  auto inventory = core_->GetInventory(ticket);
  ASSERT_TRUE(inventory.ok());
  EXPECT_EQ(std::count_if(inventory->items.begin(), inventory->items.end(),
                          [](const auto& item) { return item.item_id == "gun_silver"; }),
            1);
}

TEST_F(FrontEndTest, ABodyOverTheBoundIsRefusedInTheGamesTerms) {
  Serve(Options());
  httplib::Client client("127.0.0.1", Port());
  auto answer = client.Post("/v1/time", std::string(protocol::backend::http::kMaxBodyBytes + 1, ' '),
                            "application/json");
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 413);
  const auto error = protocol::backend::http::ErrorFromAnswer(answer->status, answer->body);
  EXPECT_EQ(error.code, ErrorCode::InvalidArgument);
  EXPECT_EQ(error.message, "the request body is too large");
}

TEST_F(FrontEndTest, AStalledRequestIsToldAndClosedWhileAnIdleConnectionWaitsItsTurn) {
  auto options = Options();
  // The two limits differ on purpose for this test: an unfinished request gets 200 ms, a
  // connection with no request under way gets 1 s.
  options.read_timeout = std::chrono::milliseconds(200);
  options.keep_alive_seconds = 1;
  Serve(options);
  RawClient idle(Port());
  idle.Send(kTime);
  ASSERT_TRUE(idle.Read().has_value());

  // A byte every 25 ms: the request never ends, and trickling does not keep it alive.
  RawClient stalled(Port());
  // No blank line ends this head, so it stays unfinished however much is sent. At 25 ms a byte,
  // 200 ms pass after about eight of its 141 bytes, so the loop should stop early.
  const std::string request = "POST /v1/time HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(100, 'a');
  std::size_t sent = 0;
  for (; sent < request.size() && stalled.Silent(); ++sent) {
    stalled.Send(request.substr(sent, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_LT(sent, request.size()) << "a request trickled for 2.5 s was never cut off";
  auto told = stalled.Read();
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(told->status, 408);
  EXPECT_TRUE(stalled.ClosedByServer());

  // Shows that the shorter read timeout was not applied to the idle connection. ClosedByServer
  // then waits up to 3 s, well past the 1 s keep-alive.
  EXPECT_TRUE(idle.OpenNow()) << "an idle connection was closed before its keep-alive time";
  EXPECT_TRUE(idle.ClosedByServer()) << "an idle connection outlived its keep-alive time";
}

TEST_F(FrontEndTest, ThousandsOfIdleConnectionsHoldNoThreadAndDoNotSlowAPhone) {
  auto options = Options();
  options.threads = 4;
  options.max_connections_per_address = 2000;  // every client here comes from one address
  const int before = ThreadCount();
  Serve(options);
  // One thread holds every connection; the workers only answer.
  const int serving = before + 1 + options.threads;
  EXPECT_EQ(ThreadCount(), serving);

  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 1200; ++i) {
    idle.push_back(std::make_unique<RawClient>(Port()));
    ASSERT_TRUE(idle.back()->connected());
    idle.back()->Send(kHealth);
  }
  for (auto& client : idle) {
    auto answer = client->Read();
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->status, 200);
  }
  EXPECT_EQ(ThreadCount(), serving);

  httplib::Client other("127.0.0.1", Port());
  other.set_keep_alive(true);
  other.set_read_timeout(std::chrono::seconds(2));
  for (int i = 0; i < 50; ++i) {
    auto answer = other.Post("/v1/time", "{}", "application/json");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
  }
  EXPECT_EQ(ThreadCount(), serving);

  // The phone's own client logs in and reads its account over the same server.
  engine::Inbox inbox;
  platform::HttpBackendOptions phone_options;
  phone_options.port = Port();
  phone_options.request_timeout_ms = 2000;
  platform::HttpBackendClient phone(phone_options, inbox);
  std::atomic<int> answered{0};
  std::atomic<bool> failed{false};
  phone.LoginWithDeviceId({"", "busy-phone", true}, [&](const platform::LoginResult&) { ++answered; },
                          [&](const platform::BackendError&) { failed = true; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (answered < 1 && !failed && std::chrono::steady_clock::now() < deadline) {
    inbox.Deliver();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(failed);
  EXPECT_EQ(answered, 1);
  EXPECT_TRUE(phone.IsLoggedIn());
  EXPECT_TRUE(std::all_of(idle.begin(), idle.end(), [](auto& client) { return client->OpenNow(); }));
}

TEST_F(FrontEndTest, PastTheConnectionBoundAPhoneIsToldTheServerIsFull) {
  auto options = Options();
  options.max_connections = 3;
  Serve(options);
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<RawClient>(Port()));
    held.back()->Send(kTime);
    // Waiting for the answer makes sure the server has admitted this connection, so the next
    // client really is the fourth.
    ASSERT_TRUE(held.back()->Read().has_value());
  }
  RawClient over(Port());
  over.Send(kTime);
  auto refused = over.Read();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(refused->code(), static_cast<int>(ErrorCode::ServiceUnavailable));
  EXPECT_EQ(refused->headers["connection"], "close");
  EXPECT_TRUE(over.ClosedByServer());

  // A place freed is a place taken: the server sees the hang-up and admits the next one.
  held.pop_back();
  std::optional<RawClient::Answer> admitted;
  // The server notices the hang-up in its own time, so early tries may still get 503. Each try
  // uses a new connection, closed at the end of its round, and the pauses add up to at most 1 s.
  for (int attempt = 0; attempt < 50 && (!admitted || admitted->status != 200); ++attempt) {
    RawClient next(Port());
    next.Send(kTime);
    admitted = next.Read();
    if (!admitted || admitted->status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(admitted.has_value());
  EXPECT_EQ(admitted->status, 200);
}

TEST_F(FrontEndTest, AClientThatDoesNotReadItsAnswersHoldsUpNobodyAndIsLetGo) {
  auto options = Options();
  options.read_timeout = std::chrono::milliseconds(300);
  constexpr long kAnswerBytes = 60000;
  options.health = [] { return nlohmann::json{{"padding", std::string(kAnswerBytes, 'x')}}; };
  Serve(options);
  // Enough answers to overflow what the kernel buffers for a socket, which the server
  // cannot see past.
  std::ifstream buffers("/proc/sys/net/ipv4/tcp_wmem");
  // If the file cannot be opened the reads change nothing, and `most` stays at 4 MiB.
  long least = 0, usual = 0, most = 4 << 20;
  buffers >> least >> usual >> most;
  RawClient slow(Port(), 4096);
  // Asks for twice the largest send buffer and 200 answers more. With 4 MiB that is 8388608 /
  // 60000 = 139, plus 200, or 339 requests worth about 20 MB. Fewer may go out if the server stops
  // reading first.
  const int asked = slow.Flood(kHealth, static_cast<int>(2 * most / kAnswerBytes + 200));
  ASSERT_GT(asked, 0);

  // Its answers wait in its own buffer, bounded, and its requests in the kernel; the loop
  // goes on serving everyone else.
  RawClient other(Port());
  for (int i = 0; i < 20; ++i) {
    other.Send(kTime);
    auto answer = other.Read();
    ASSERT_TRUE(answer.has_value()) << "a slow reader held up another client";
    EXPECT_EQ(answer->status, 200);
  }
  // Once nothing it was sent is read for the read timeout, the server hangs up on it.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const int answered = slow.DrainAnswers();
  // Answers already in the kernel's buffers can still be read after the hang-up, so the count need
  // not be 0; it only has to fall short of what was asked.
  EXPECT_LT(answered, asked);
}

// A gate the health handler waits at, so a request stays in flight as long as a test needs.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
  // Runs on the worker. `entered` is set before waiting, so AwaitEntered returning true proves the
  // worker is occupied. Neither flag goes back to false, so an Open that comes first is not lost
  // and later calls pass straight through. There is no time limit: Open must be called before Stop
  // can finish.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  bool AwaitEntered() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(3), [this] { return entered; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// One address holds its share of the connections and of the workers, and no more: a
// client from another address is still served at once.
TEST_F(FrontEndTest, OneAddressHoldsOnlyItsShareOfConnectionsAndOfWorkers) {
  Gate gate;
  auto options = Options();
  options.threads = 4;
  options.max_connections_per_address = 3;
  options.max_waiting_per_address = 1;
  options.health = [&gate] {
    gate.Wait();
    return nlohmann::json::object();
  };
  Serve(options);
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<RawClient>(Port(), 0, "127.0.0.1"));
    held.back()->Send(kTime);
    ASSERT_TRUE(held.back()->Read().has_value());
  }
  RawClient over(Port(), 0, "127.0.0.1");
  over.Send(kTime);
  auto refused = over.Read();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->status, 503);
  EXPECT_NE(refused->body.find("your address"), std::string::npos) << refused->body;
  RawClient elsewhere(Port(), 0, "127.0.0.2");
  elsewhere.Send(kTime);
  auto served = elsewhere.Read();
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->status, 200);

  // One request of 127.0.0.1 running is all it may have: the next waits on its connection
  // with no worker taken, while 127.0.0.3 is answered by a free worker at once; the waiting
  // one is answered when its address's first is.
  held[0]->Send(kHealth);
  ASSERT_TRUE(gate.AwaitEntered());
  held[1]->Send(kTime);
  RawClient third(Port(), 0, "127.0.0.3");
  third.Send(kTime);
  auto answered = third.Read();
  ASSERT_TRUE(answered.has_value());
  EXPECT_EQ(answered->status, 200);
  EXPECT_TRUE(held[1]->Silent()) << "a request past its address's share was run beside the first";
  gate.Open();
  auto finished = held[0]->Read();
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(finished->status, 200);
  auto waited = held[1]->Read();
  ASSERT_TRUE(waited.has_value());
  EXPECT_EQ(waited->status, 200);
}

// A flood of requests with a bad ticket writes a few lines for its address and then a
// count once a second; another address's first refusal is still told in full.
TEST_F(FrontEndTest, RefusalsFromOneAddressWriteAFewLinesThenACount) {
  std::mutex mutex;
  std::vector<std::string> lines;
  auto options = Options();
  options.log = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  };
  Serve(options);
  const std::string bad = "POST /v1/inventory HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer forged\r\n"
                          "Content-Length: 2\r\n\r\n{}";
  constexpr int kFlood = 300;
  RawClient flooder(Port(), 0, "127.0.0.1");
  for (int i = 0; i < kFlood; ++i) {
    flooder.Send(bad);
    auto answer = flooder.Read();
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->status, 401);
  }
  RawClient other(Port(), 0, "127.0.0.2");
  other.Send(bad);
  ASSERT_TRUE(other.Read().has_value());
  const auto count_of = [&](const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.rfind("event=" + event + " ", 0) == 0; });
  };
  // Each address has its few lines; the flooder's other refusals wait to be counted.
  EXPECT_LE(count_of("refused"), 10);
  EXPECT_GE(count_of("refused"), 2);
  long counted = 0;
  for (int wait = 0; wait < 60 && counted < kFlood - 10; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> lock(mutex);
    counted = 0;
    for (const std::string& line : lines) {
      const std::size_t at = line.find("event=refused_quietly count=");
      if (at == 0) counted += std::stol(line.substr(std::string("event=refused_quietly count=").size()));
    }
  }
  EXPECT_EQ(counted + count_of("refused"), kFlood + 1);
  EXPECT_LE(count_of("refused_quietly"), 3);
}

TEST_F(FrontEndTest, DrainAndStopAnswerWhatIsInFlightAndTurnTheRestAway) {
  Gate gate;
  auto options = Options();
  // With a single worker, the request held at the gate leaves the next one no thread to run on.
  options.threads = 1;
  options.health = [&gate] {
    gate.Wait();
    return nlohmann::json{{"rooms", 7}};
  };
  Serve(options);
  RawClient kept(Port());
  kept.Send(kTime);
  ASSERT_TRUE(kept.Read().has_value());

  RawClient running(Port());
  running.Send(kHealth);
  ASSERT_TRUE(gate.AwaitEntered());
  RawClient queued(Port());  // waits for the one worker
  queued.Send(kTime);
  // Gives the server time to read the queued request before Drain, so that it is a waiting request
  // and not a new one.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  server_->Drain();
  // Drain leaves this idle connection open, but the next request on it is refused and the
  // connection closed.
  kept.Send(kTime);
  auto turned = kept.Read();
  ASSERT_TRUE(turned.has_value());
  EXPECT_EQ(turned->status, 503);
  EXPECT_EQ(turned->headers["connection"], "close");
  EXPECT_TRUE(kept.ClosedByServer());

  std::atomic<bool> stopped{false};
  // Stop blocks while the gate is shut, so it needs its own thread; called here it would never let
  // the test reach Open.
  std::thread stopper([&] {
    server_->Stop();
    stopped = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(stopped) << "Stop returned with a request in flight";
  gate.Open();
  auto finished = running.Read();
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(finished->status, 200);
  EXPECT_EQ(nlohmann::json::parse(finished->body).value("rooms", 0), 7);
  // This request arrived before Drain but no worker had begun it, so it is refused, while the one
  // already running gets its full answer.
  auto late = queued.Read();
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(late->status, 503);
  EXPECT_EQ(late->code(), static_cast<int>(ErrorCode::ServiceUnavailable));
  stopper.join();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(running.ClosedByServer());
}

}  // namespace
}  // namespace dustup::services::backend::testing
