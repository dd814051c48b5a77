#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/dustup-server/child_process.h"
#include "tests/support/fault_process.h"
#include "tests/support/network_namespaces.h"

// A duel between two machines: the server and one phone on one host, the other phone on
// a second host behind a virtual cable, optionally slow and lossy. Needs root (or sudo
// without a password) for the network namespaces; skips, saying so, without.
namespace dustup::testing {
namespace {

constexpr std::int32_t kStartingSilver = 1000;
constexpr std::int32_t kNewbieFee = 50;
constexpr std::int32_t kNewbiePrize = 100;
constexpr int kServerPort = 7790;  // each host has a network of its own: nothing else holds it

// Gives a point in time, not a length, so the seconds count from the moment of the call.
FaultProcess::Clock::time_point In(int seconds) { return FaultProcess::Clock::now() + std::chrono::seconds(seconds); }

// The host's prefix goes in front, so that the command runs as its arguments.
std::vector<std::string> On(const TwoHosts& hosts, int host, std::vector<std::string> command) {
  std::vector<std::string> words = hosts.Prefix(host);
  words.insert(words.end(), command.begin(), command.end());
  return words;
}

std::vector<std::string> PhoneCommand(const std::string& device, const std::string& search_after) {
  return {(BinaryDir() / "app" / "dustup").string(), "duel", "--online", "--server",
          std::string(TwoHosts::kAddressA) + ":" + std::to_string(kServerPort), "--device", device, "--data", PhoneData(device), "--search-after",
          search_after, "--max-seconds", "90", "--reaction", "0.3", "--verbose",
          // The cable is the test's own: plain HTTP across it is what is meant.
          "--insecure"};
}

struct Impairment {
  // Also ends up in the test's name, where GoogleTest takes only letters, digits and underscores,
  // and in the scratch folder and device ids.
  const char* what;
  // At 0 Impair is not called at all, so jitter and loss then count for nothing.
  int delay_ms;  // 0: a clean cable
  int jitter_ms;
  double loss_percent;
};

class TwoHostsDuel : public ::testing::TestWithParam<Impairment> {};

TEST_P(TwoHostsDuel, DecidesOneWinnerAndBothRecordsAgree) {
  const Impairment& c = GetParam();
  TwoHosts hosts(c.delay_ms > 0 ? "n" : "p");
  if (!hosts.Problem().empty()) GTEST_SKIP() << hosts.Problem();
  if (c.delay_ms > 0) {
    const std::string problem = hosts.Impair(c.delay_ms, c.jitter_ms, c.loss_percent);
    // Skips rather than going on, or the slow case would pass on a clean cable.
    if (!problem.empty()) GTEST_SKIP() << problem;
  }
  ScratchDir dir(std::string("dustup-two-hosts-") + c.what);
  const std::string db = (dir.path / "backend.sqlite3").string();
  auto server = std::make_unique<FaultProcess>(
      On(hosts, 0,
         {(BinaryDir() / "app" / "dustup-server").string(), "--bind", TwoHosts::kAddressA, "--port",
          std::to_string(kServerPort), "--db", db}),
      dir.path / "server.txt");
  ASSERT_TRUE(server->OutputHas("relay listening", In(20))) << server->Output();

  const std::string a_device = std::string("host-a-") + c.what;
  const std::string b_device = std::string("host-b-") + c.what;
  FaultProcess a(On(hosts, 0, PhoneCommand(a_device, "0")), dir.path / "a.txt");
  // Searches later than the first phone, so that there is a room for it to find.
  FaultProcess b(On(hosts, 1, PhoneCommand(b_device, "3")), dir.path / "b.txt");
  // Longer than the phones' own limit of 90 seconds, so one that gives up can still exit by itself
  // and show its log.
  EXPECT_EQ(a.WaitUntil(In(100)), std::optional<int>(0)) << a.Output();
  EXPECT_EQ(b.WaitUntil(In(10)), std::optional<int>(0)) << b.Output();
  // Either phone may win, so the logs are joined and must hold one line of each outcome between
  // them.
  const std::string both = a.Output() + b.Output();
  EXPECT_EQ(both.find("against the computer"), std::string::npos) << "the phones did not find each other";
  EXPECT_NE(both.find("won against the other phone, back at the menu"), std::string::npos) << both;
  EXPECT_NE(both.find("lost against the other phone, back at the menu"), std::string::npos) << both;

  // The store agrees: one kill, one death, one fee each and one prize.
  server->Kill(SIGTERM);
  ASSERT_EQ(server->WaitUntil(In(10)), std::optional<int>(0)) << server->Output();
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  // Started without a host prefix, on a free loopback port, so that the test process itself can
  // ask it for the records.
  FaultProcess again({(BinaryDir() / "app" / "dustup-server").string(), "--port", std::to_string(port), "--db", db},
                     dir.path / "server-again.txt");
  ASSERT_TRUE(again.OutputHas("relay listening", In(20))) << again.Output();
  const PlayerRecord ra = ReadRecord(port, a_device);
  const PlayerRecord rb = ReadRecord(port, b_device);
  ASSERT_TRUE(ra.found && rb.found);
  EXPECT_EQ(ra.Statistic("Kills") + rb.Statistic("Kills"), 1);
  EXPECT_EQ(ra.Statistic("Kills"), rb.Statistic("Deaths"));
  // Kills add up to 1, so if it is not a's, it is b's. The winner then holds 1000 - 50 + 100 =
  // 1050 and the loser 950; a fee taken twice would leave the loser 900.
  const bool a_won = ra.Statistic("Kills") == 1;
  EXPECT_EQ((a_won ? ra : rb).balances.at("CH"), kStartingSilver - kNewbieFee + kNewbiePrize);
  EXPECT_EQ((a_won ? rb : ra).balances.at("CH"), kStartingSilver - kNewbieFee);
}

INSTANTIATE_TEST_SUITE_P(Cables, TwoHostsDuel,
                         ::testing::Values(Impairment{"clean", 0, 0, 0.0},
                                           // A far phone on a poor mobile link.
                                           Impairment{"slow_and_lossy", 60, 20, 3.0}),
                         [](const auto& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace dustup::testing
