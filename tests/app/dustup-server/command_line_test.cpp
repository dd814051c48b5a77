#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "tests/app/dustup-server/child_process.h"

namespace dustup::testing {
namespace {

Ran Server(const ScratchDir& dir, const std::string& name, std::vector<std::string> args) {
  return RunToEnd(dir, "dustup-server", name, std::move(args));
}

class ServerExitCode : public ::testing::TestWithParam<ExitCase> {};

// The argument parser's own codes (100 and up) never reach the shell.
TEST_P(ServerExitCode, FollowsTheRule) {
  ScratchDir dir("dustup-server-exit");
  const Ran r = Server(dir, GetParam().name, GetParam().args);
  EXPECT_EQ(r.code, std::optional<int>(GetParam().code)) << r.output;
  EXPECT_NE(r.output.find(GetParam().said), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ServerExitCode,
    ::testing::Values(ExitCase{"Help", {"--help"}, 0, "Exit codes: 0 success; 1 the run failed"},
                      ExitCase{"UnknownOption", {"--frobnicate"}, 2, "--frobnicate"},
                      ExitCase{"PortOutOfRange", {"--port", "0"}, 2, "--port"},
                      ExitCase{"NotANumber", {"--http-threads", "many"}, 2, "--http-threads"},
                      ExitCase{"PeersPerHostPastTheCap", {"--relay-peers-per-host", "4000"}, 2, "3839"},
                      ExitCase{"NoSuchConfig", {"--config", "no-such-file.conf"}, 2, "no-such-file.conf"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ServerHelp, ShowsEveryDefault) {
  ScratchDir dir("dustup-server-help");
  const Ran r = Server(dir, "help", {"--help"});
  for (const char* shown : {"=7770", "=127.0.0.1", "=1.0", "=64", "=30", "=10000", "=5", "=8", "=20000", "=3800",
                            "=16", "=8192", "=4096", "=512", "=5000", "the number after --port",
                            "DUSTUP_BACKEND_DB or the data folder", "none, plain HTTP"}) {
    EXPECT_NE(r.output.find(shown), std::string::npos) << shown << " in\n" << r.output;
  }
  EXPECT_NE(r.output.find("at most 3839"), std::string::npos) << "the cap, not ENet's ceiling";
}

// A config file with a fault is refused as a whole, each fault by its line, and nothing
// starts: no port, no store.
TEST(ServerConfig, RefusesMalformedLinesAndUnknownNamesByLine) {
  ScratchDir dir("dustup-server-bad-config");
  const fs::path store = dir.path / "store.sqlite3";
  const fs::path config = dir.path / "server.conf";
  {
    std::ofstream out(config);
    out << "# a comment\n"
        << "port = " << FreeLoopbackPort() << "\n"
        << "this line is garbage\n"
        << "frobnicate = 3\n"
        << "db = \"" << store.string() << "\"\n"
        << "port = 7771\n"
        << "quiet =\n";
  }
  const Ran r = Server(dir, "server", {"--config", config.string()});
  EXPECT_EQ(r.code, std::optional<int>(2)) << r.output;
  for (const std::string said : {"line 3: \"this line is garbage\" is not a \"name = value\" line",
                                 "line 4: \"frobnicate\" is no setting", "line 6: \"port\" was already set on line 2",
                                 "line 7: \"quiet =\" is not a \"name = value\" line"}) {
    EXPECT_NE(r.output.find(config.string() + " " + said), std::string::npos) << said << " in\n" << r.output;
  }
  EXPECT_EQ(r.output.find("listening"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(store));
}

TEST(ServerConfig, TakesUnderscoresAndCommentsAsTheFlagsNames) {
  ScratchDir dir("dustup-server-config-names");
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  const fs::path config = dir.path / "server.conf";
  {
    std::ofstream out(config);
    out << "; settings of a test\n"
        << "port = " << port << "\n"
        << "http_threads = 4\n"
        << "db = \"" << (dir.path / "store.sqlite3").string() << "\"\n";
  }
  Child server({(BinaryDir() / "app" / "dustup-server").string(), "--config", config.string()},
               dir.path / "server.txt");
  ASSERT_TRUE(server.OutputHas("relay listening", Clock::now() + std::chrono::seconds(20))) << server.Output();
  server.Stop();
  EXPECT_EQ(server.WaitUntil(Clock::now() + std::chrono::seconds(10)), std::optional<int>(0)) << server.Output();
}

// A store that cannot be opened is named with its cause.
TEST(ServerStore, AStoreThatCannotBeMadeIsNamedWithItsCause) {
  ScratchDir dir("dustup-server-store");
  std::ofstream(dir.path / "a-file") << "not a folder";
  const fs::path store = dir.path / "a-file" / "store.sqlite3";
  const Ran r = Server(dir, "server", {"--port", std::to_string(FreeLoopbackPort()), "--db", store.string()});
  EXPECT_EQ(r.code, std::optional<int>(1)) << r.output;
  EXPECT_NE(r.output.find("dustup-server: the backend store " + store.string() + " cannot be opened: " +
                          (dir.path / "a-file").string() + " is a file, not a folder"),
            std::string::npos)
      << r.output;
}

}  // namespace
}  // namespace dustup::testing
