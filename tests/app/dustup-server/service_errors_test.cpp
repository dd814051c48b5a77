#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "protocol/backend/http_api.h"
#include "tests/app/dustup-server/child_process.h"

namespace dustup::testing {
namespace {

// Long before any match time-out (180 s): the point is that nothing waits in silence.
constexpr auto kPromptly = std::chrono::seconds(15);

// Holds a port, TCP or UDP, for as long as it lives.
class PortHolder {
 public:
  // `held_` turns true only when bind succeeds and, for a stream socket, listen too; a datagram
  // socket has no listen step. A failed socket() gives -1, which bind rejects, so it also ends as
  // not held.
  PortHolder(int port, int type) : fd_(socket(AF_INET, type, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    held_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            (type != SOCK_STREAM || listen(fd_, 4) == 0);
  }
  ~PortHolder() { close(fd_); }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// Registers the device over HTTP and returns the new player's id; a failed request or a status
// other than 200 gives an empty string.
std::string CreatePlayer(int port, const std::string& device) {
  namespace http = protocol::backend::http;
  httplib::Client client("127.0.0.1", port);
  auto login = client.Post(std::string(http::kLoginWithDeviceId.path),
                           nlohmann::json(protocol::backend::messages::LoginWithDeviceIdRequest{"", device, true}).dump(),
                           "application/json");
  if (!login || login->status != 200) return {};
  return nlohmann::json::parse(login->body).get<http::LoginResponse>().Result.PlayFabId;
}

std::vector<std::string> PhoneArgs(const std::string& server, const std::string& device) {
  return {(BinaryDir() / "app" / "dustup").string(), "duel", "--online", "--quiet", "--server", server,
          "--device", device, "--data", PhoneData(device), "--max-seconds", "170"};
}

// What a case leaves running while the command under test runs.
struct Scene {
  // Owned here so that they outlast `arrange`; the loop declares the scene before the command, so
  // the command is destroyed first.
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<PortHolder> holder;
  std::vector<std::string> argv;
  fs::path must_not_exist;
};

struct Case {
  const char* what;
  std::function<Scene(const fs::path& dir)> arrange;
  // Text searched for anywhere in the output, so it can stop short of the port, which differs from
  // run to run.
  const char* line;
};

TEST(ServiceErrors, EachBadCasePrintsOneLineNamingItsCauseAndExitsPromptly) {
  const Case cases[] = {
      {"no server listening",
       [](const fs::path&) {
         Scene scene;
         scene.argv = PhoneArgs("127.0.0.1:" + std::to_string(FreeLoopbackPort()), "lonely");
         return scene;
       },
       "cannot reach the server at 127.0.0.1:"},
      {"a banned account",
       [](const fs::path& dir) {
         Scene scene;
         const std::string db = (dir / "banned.sqlite3").string();
         scene.server = std::make_unique<ServerProcess>(dir, db, FreeLoopbackPort());
         EXPECT_TRUE(scene.server->Ready());
         const std::string player = CreatePlayer(scene.server->port, "outlaw");
         Child admin({(BinaryDir() / "app" / "dustup-admin").string(), "--db", db, "ban", player, "--reason", "cheating at cards"},
                     dir / "admin.txt");
         EXPECT_EQ(admin.WaitUntil(Clock::now() + std::chrono::seconds(10)), std::optional<int>(0))
             << admin.Output();
         scene.argv = PhoneArgs(scene.server->Address(), "outlaw");
         return scene;
       },
       "the server refused the login: this account is banned: cheating at cards"},
      {"the relay serving another game version",
       [](const fs::path& dir) {
         Scene scene;
         scene.server = std::make_unique<ServerProcess>(dir, (dir / "version.sqlite3").string(),
                                                        FreeLoopbackPort(),
                                                        std::vector<std::string>{"--game-version", "9.9"});
         EXPECT_TRUE(scene.server->Ready());
         scene.argv = PhoneArgs(scene.server->Address(), "old-phone");
         return scene;
       },
       "the relay refused admission: the server plays another game version"},
      {"the server's TCP port in use",
       [](const fs::path& dir) {
         Scene scene;
         const int port = FreeLoopbackPort();
         scene.holder = std::make_unique<PortHolder>(port, SOCK_STREAM);
         EXPECT_TRUE(scene.holder->held());
         scene.must_not_exist = dir / "tcp.sqlite3";
         scene.argv = {(BinaryDir() / "app" / "dustup-server").string(), "--port", std::to_string(port),
                       "--db", scene.must_not_exist.string()};
         return scene;
       },
       "is already in use"},
      {"the server's UDP port in use",
       [](const fs::path& dir) {
         Scene scene;
         const int port = FreeLoopbackPort();
         scene.holder = std::make_unique<PortHolder>(port, SOCK_DGRAM);
         EXPECT_TRUE(scene.holder->held());
         scene.must_not_exist = dir / "udp.sqlite3";
         scene.argv = {(BinaryDir() / "app" / "dustup-server").string(), "--port", std::to_string(port),
                       "--db", scene.must_not_exist.string()};
         return scene;
       },
       "is already in use"},
      {"the chat's UDP port in use",
       [](const fs::path& dir) {
         Scene scene;
         const int port = FreeLoopbackPort();
         const int chat = FreeLoopbackPort();
         scene.holder = std::make_unique<PortHolder>(chat, SOCK_DGRAM);
         EXPECT_TRUE(scene.holder->held());
         scene.must_not_exist = dir / "chat.sqlite3";
         scene.argv = {(BinaryDir() / "app" / "dustup-server").string(), "--port", std::to_string(port),
                       "--chat-port", std::to_string(chat), "--db", scene.must_not_exist.string()};
         return scene;
       },
       "cannot serve the chat"},
  };
  ScratchDir dir("dustup-service-errors");
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path case_dir = dir.path / std::to_string(index++);
    fs::create_directories(case_dir);
    Scene scene = c.arrange(case_dir);
    const auto started = Clock::now();
    Child command(scene.argv, case_dir / "command.txt");
    const auto code = command.WaitUntil(started + kPromptly);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    ASSERT_TRUE(code.has_value()) << "still waiting after " << kPromptly.count() << " s:\n" << command.Output();
    RecordProperty(std::string("ms: ") + c.what, static_cast<int>(took.count()));
    EXPECT_NE(*code, 0);
    EXPECT_NE(command.Output().find(c.line), std::string::npos) << command.Output();
    if (!scene.must_not_exist.empty()) {
      EXPECT_FALSE(fs::exists(scene.must_not_exist));
    }
  }
}

}  // namespace
}  // namespace dustup::testing
