#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/dustup/command_line.h"
#include "tests/app/dustup-server/child_process.h"
#include "tests/services/backend/postgres_schema.h"

namespace dustup::testing {
namespace {

constexpr std::int32_t kStartingSilver = 1000;  // the title's initial deposit
constexpr std::int32_t kNewbieFee = 50;
constexpr std::int32_t kNewbiePrize = 100;

// The first whole number after `label` in `text`; -1 when the label is not there.
int NumberAfter(const std::string& text, const std::string& label) {
  const auto at = text.find(label);
  if (at == std::string::npos) return -1;
  std::smatch match;
  const std::string rest = text.substr(at + label.size());
  if (!std::regex_search(rest, match, std::regex("[0-9]+"))) return -1;
  return std::stoi(match.str());
}

// Four bot phones of new players against a real server on the store `db`: each plays the
// tutorial, then random Newbie matches until the bound, and the run's report must agree
// with what the server keeps of them.
void FourBotsPlayAgainst(const ScratchDir& dir, const std::string& db, const std::vector<std::string>& server_options) {
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  ServerProcess server(dir.path, db, port, server_options);
  ASSERT_TRUE(server.Ready()) << server.child->Output();
  Child bots({(BinaryDir() / "app" / "dustup").string(), "bots", "--count", "4", "--server", server.Address(),
              "--seconds", "30", "--grace", "90", "--seed", "5", "--progress", "2"},
             dir.path / "bots.txt");
  const auto code = bots.WaitUntil(Clock::now() + std::chrono::seconds(180));
  const std::string report = bots.Output();
  ASSERT_EQ(code, std::optional<int>(0)) << report;

  EXPECT_NE(report.find("matches done"), std::string::npos) << "no progress line:\n" << report;
  EXPECT_NE(report.find("Errors: none"), std::string::npos) << report;
  const int matches = NumberAfter(report, "Matches:");
  const int wins = NumberAfter(report, " of ");
  EXPECT_GE(matches, 2) << report;
  EXPECT_EQ(NumberAfter(report, "prizes paid:"), wins) << report;
  // Both phones of every match between bots told it, one as the winner, one as the loser.
  const int pairs = NumberAfter(report, "between bots:");
  EXPECT_EQ(NumberAfter(report, "one winner, "), 0) << "disputed:\n" << report;
  EXPECT_EQ(NumberAfter(report, "disputed, "), 0) << "told by one phone only:\n" << report;
  EXPECT_EQ(pairs + NumberAfter(report, "against the computer:"), matches) << report;
  EXPECT_EQ(NumberAfter(report, "cut short by the time bound:"), 0) << report;
  EXPECT_EQ(NumberAfter(report, "Phones:"), 4) << "one login per phone:\n" << report;

  // The server's side of the same matches: every win a kill, every match a fee, every
  // win a prize.
  std::int32_t kills = 0, deaths = 0, silver = 0;
  for (int i = 1; i <= 4; ++i) {
    const std::string device = "bot-5-" + std::to_string(i);
    SCOPED_TRACE(device);
    const PlayerRecord record = ReadRecord(port, device);
    ASSERT_TRUE(record.found);
    kills += record.Statistic("Kills");
    deaths += record.Statistic("Deaths");
    silver += record.balances.at("CH");
  }
  EXPECT_EQ(kills, wins) << report;
  // A match between bots is a kill on one record and a death on the other; one against
  // the computer is one of the two.
  const std::int32_t played = kills + deaths;
  EXPECT_EQ(played, 2 * pairs + NumberAfter(report, "against the computer:")) << report;
  EXPECT_EQ(silver, 4 * kStartingSilver - played * kNewbieFee + kills * kNewbiePrize) << report;

  server.child->Stop();
  EXPECT_EQ(server.child->WaitUntil(Clock::now() + std::chrono::seconds(10)), std::optional<int>(0));
}

TEST(BotsCommand, FourBotsPlayMatchesWithWinnersAndPrizesAgainstAServer) {
  ScratchDir dir("dustup-bots");
  FourBotsPlayAgainst(dir, (dir.path / "backend.sqlite3").string(), {});
}

// The same matches through a relay of two ENet hosts sharing the port, on a store in
// PostgreSQL.
TEST(BotsCommand, PlayAgainstAServerOfTwoRelayHostsOnPostgres) {
  const std::string server = services::backend::testing::PostgresServer();
  if (server.empty()) {
    GTEST_SKIP() << "set DUSTUP_TEST_POSTGRES to a PostgreSQL URL (scripts/postgres_cluster.sh start prints one)";
  }
  services::backend::testing::PostgresSchema schema(server);
  ASSERT_TRUE(schema.error().empty()) << schema.error();
  ScratchDir dir("dustup-bots-pg");
  FourBotsPlayAgainst(dir, schema.url(), {"--relay-workers", "2"});
}

TEST(BotsCommand, AServerThatIsNotThereIsSaidAtOnce) {
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  std::ostringstream out, err;
  const int code = app::RunDustup({"dustup", "bots", "--count", "3", "--server", "127.0.0.1:" + std::to_string(port)},
                                  out, err);
  EXPECT_EQ(code, app::kExitRuntimeFailure) << out.str() << err.str();
  EXPECT_NE(out.str().find("cannot reach the server at 127.0.0.1:" + std::to_string(port)), std::string::npos)
      << out.str();
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string said;
};

class BotsUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BotsUsage, IsRefusedBeforeAnyPhoneStarts) {
  std::vector<std::string> args{"dustup", "bots"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  std::ostringstream out, err;
  EXPECT_EQ(app::RunDustup(args, out, err), app::kExitUsageError) << out.str() << err.str();
  EXPECT_NE(err.str().find(GetParam().said), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "") << "no phone may start";
}

INSTANTIATE_TEST_SUITE_P(
    Options, BotsUsage,
    ::testing::Values(UsageCase{"NoServer", {"--count", "2"}, "--server is required"},
                      UsageCase{"NoBots", {"--count", "0", "--server", "127.0.0.1:7780"}, "--count"},
                      UsageCase{"TooManyBots", {"--count", "100000", "--server", "127.0.0.1:7780"}, "--count"},
                      UsageCase{"NotHostPort", {"--server", "localhost"}, "--server wants HOST:PORT"},
                      UsageCase{"PortOutOfRange", {"--server", "127.0.0.1:70000"}, "--server wants HOST:PORT"},
                      UsageCase{"NoTimeBound", {"--server", "127.0.0.1:7780", "--seconds", "0"}, "--seconds"},
                      UsageCase{"NotARandomMode", {"--server", "127.0.0.1:7780", "--mode", "customroom"},
                                "customroom not in {Newbie,Rockey,Pro}"}),
    [](const ::testing::TestParamInfo<UsageCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace dustup::testing
