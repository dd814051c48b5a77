#include <gtest/gtest.h>

#include <fstream>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "protocol/backend/http_api.h"
#include "tests/app/dustup-server/child_process.h"

namespace dustup::testing {
namespace {

TEST(ServerProcess, AConfigFileTakesTheFlagsNamesAndTheServerAnswersHealthUntilSigterm) {
  ScratchDir dir("dustup-server-config");
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  const fs::path config = dir.path / "dustup-server.conf";
  {
    // The block closes the stream, so the settings are on disk before the child reads them.
    std::ofstream out(config);
    out << "port = " << port << "\n"
        << "game-version = \"2.5\"\n"
        << "db = \"" << (dir.path / "store.sqlite3").string() << "\"\n"
        << "quiet = true\n";
  }
  Child server({(BinaryDir() / "app" / "dustup-server").string(), "--config", config.string()},
               dir.path / "server.txt");
  ASSERT_TRUE(server.OutputHas("relay listening", Clock::now() + std::chrono::seconds(20))) << server.Output();
  EXPECT_NE(server.Output().find("127.0.0.1:" + std::to_string(port) + " (UDP, game version 2.5)"),
            std::string::npos)
      << server.Output();
  EXPECT_TRUE(fs::exists(dir.path / "store.sqlite3"));

  // The relay's UDP and the HTTP API's TCP share one port number.
  httplib::Client client("127.0.0.1", port);
  auto health = client.Get(std::string(protocol::backend::http::kHealthPath));
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(nlohmann::json::parse(health->body)["status"], "ok");

  server.Stop();
  EXPECT_EQ(server.WaitUntil(Clock::now() + std::chrono::seconds(10)), std::optional<int>(0));
  // Read after the exit, so the stop event is already in the file.
  const std::string output = server.Output();
  EXPECT_NE(output.find("event=start"), std::string::npos) << output;
  EXPECT_NE(output.find("event=stop"), std::string::npos) << output;
  // Quiet: no line per request.
  EXPECT_EQ(output.find("event=request"), std::string::npos) << output;
}

// What the server says at start about what crosses the network in clear: nothing on a
// loopback default; a public address without a certificate, and the switch that turns the
// sealing off, each with a line that says what travels in clear and what to do.
TEST(ServerProcess, TheStartSaysWhatTravelsInClear) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    bool clear_http;
    bool unsealed;
  };
  const std::vector<Case> cases{
      {"the loopback default", {}, false, false},
      {"every address, no certificate", {"--bind", "0.0.0.0"}, true, false},
      {"sealing off", {"--no-sealing"}, false, true},
  };
  for (const Case& c : cases) {
    ScratchDir dir("dustup-server-clear");
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    ServerProcess server(dir.path, (dir.path / "store.sqlite3").string(), port, c.flags);
    ASSERT_TRUE(server.Ready()) << server.child->Output();
    server.child->Stop();
    EXPECT_EQ(server.child->WaitUntil(Clock::now() + std::chrono::seconds(10)), std::optional<int>(0));
    const std::string output = server.child->Output();
    EXPECT_EQ(output.find("no --tls-cert: on 0.0.0.0 logins, session tickets, realtime tokens and session keys "
                          "travel in clear; give --tls-cert FILE --tls-key FILE") != std::string::npos,
              c.clear_http)
        << c.what << ":\n" << output;
    EXPECT_EQ(output.find("sealing is OFF") != std::string::npos, c.unsealed) << c.what << ":\n" << output;
    EXPECT_NE(output.find(c.unsealed ? "sealed=no" : "sealed=yes"), std::string::npos) << c.what << ":\n" << output;
  }
}

}  // namespace
}  // namespace dustup::testing
