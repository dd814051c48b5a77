/*
 * Checks the bookkeeping for many duels, in two separate halves. Percentiles is a static function
 * that turns samples into a Spread. The rest goes through a BotsTally: each MatchStarted is closed
 * by MatchEnded or MatchAbandoned, and ends that name the same room are counted as one match,
 * whatever order the rooms come in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/bots_tally.h"

namespace dustup::testing {
namespace {

using bot::BotsTally;

struct SpreadCase {
  const char* name;
  std::vector<double> samples;
  std::size_t count;
  double p50, p90, p99, max;
};

class TallySpread : public ::testing::TestWithParam<SpreadCase> {};

// Nearest rank: every percentile is one of the samples, never a blend of two.
TEST_P(TallySpread, IsTheNearestRank) {
  const SpreadCase& c = GetParam();
  const BotsTally::Spread s = BotsTally::Percentiles(c.samples);
  EXPECT_EQ(s.count, c.count);
  EXPECT_DOUBLE_EQ(s.p50, c.p50);
  EXPECT_DOUBLE_EQ(s.p90, c.p90);
  EXPECT_DOUBLE_EQ(s.p99, c.p99);
  EXPECT_DOUBLE_EQ(s.max, c.max);
}

// The reversed list runs from n down to 1, so OneTo(3, true) is 3, 2, 1. It must give the same
// spread as the rising one, which shows that Percentiles does not rely on sorted input.
std::vector<double> OneTo(int n, bool reversed = false) {
  std::vector<double> v;
  for (int i = 1; i <= n; ++i) v.push_back(reversed ? n + 1 - i : i);
  return v;
}

// The rank is the share of the count, rounded up: for ten samples p90 is the 9th, and p99 is 9.9,
// so the 10th. That is why the single 500 among ten shows in p99 but not in p90. No samples give
// zeros.
INSTANTIATE_TEST_SUITE_P(
    Samples, TallySpread,
    ::testing::Values(SpreadCase{"None", {}, 0, 0, 0, 0, 0}, SpreadCase{"One", {7.5}, 1, 7.5, 7.5, 7.5, 7.5},
                      SpreadCase{"Hundred", OneTo(100), 100, 50, 90, 99, 100},
                      SpreadCase{"HundredUnsorted", OneTo(100, true), 100, 50, 90, 99, 100},
                      SpreadCase{"Ten", OneTo(10), 10, 5, 9, 10, 10},
                      SpreadCase{"OneSlowAmongMany", {1, 1, 1, 1, 1, 1, 1, 1, 1, 500}, 10, 1, 1, 500, 500}),
    [](const ::testing::TestParamInfo<SpreadCase>& param) { return std::string(param.param.name); });

struct PairCase {
  const char* name;
  std::vector<BotsTally::MatchEnd> ends;
  int complete, disputed, oneSided, vsComputer, done;
};

class TallyPairs : public ::testing::TestWithParam<PairCase> {};

// The two phones of a room each tell their end; the room counts once, and only a winner
// with a loser (or two draws) makes a match that both agree on.
TEST_P(TallyPairs, MatchesByRoom) {
  const PairCase& c = GetParam();
  BotsTally tally;
  for (const auto& end : c.ends) {
    // Every end gets its own start, so two phones in one room make two starts and two ends but one
    // match done, with nothing left in flight.
    tally.MatchStarted();
    tally.MatchEnded(end);
  }
  const BotsTally::Pairs pairs = tally.PairedMatches();
  EXPECT_EQ(pairs.complete, c.complete);
  EXPECT_EQ(pairs.disputed, c.disputed);
  EXPECT_EQ(pairs.one_sided, c.oneSided);
  EXPECT_EQ(tally.VsComputer(), c.vsComputer);
  EXPECT_EQ(tally.MatchesDone(), c.done);
  EXPECT_EQ(tally.MatchesInFlight(), 0);
}

BotsTally::MatchEnd Won(const std::string& room) { return {room, false, true, false, false, true}; }
BotsTally::MatchEnd Lost(const std::string& room) { return {room, false, false, false, false, false}; }
BotsTally::MatchEnd Drew(const std::string& room) { return {room, false, false, true, false, false}; }
// No second phone reports on a duel with the computer, so each end is a whole match: two of them
// give two done and nothing one-sided.
BotsTally::MatchEnd VsComputer(bool won) { return {"", true, won, false, false, won}; }

// ThreeInOneRoom is disputed even though its first two ends agree, and a one-sided room still
// counts as done.
INSTANTIATE_TEST_SUITE_P(
    Ends, TallyPairs,
    ::testing::Values(PairCase{"WinnerAndLoser", {Won("r1"), Lost("r1")}, 1, 0, 0, 0, 1},
                      PairCase{"TwoRooms", {Won("r1"), Won("r2"), Lost("r2"), Lost("r1")}, 2, 0, 0, 0, 2},
                      PairCase{"BothWon", {Won("r1"), Won("r1")}, 0, 1, 0, 0, 1},
                      PairCase{"BothLost", {Lost("r1"), Lost("r1")}, 0, 1, 0, 0, 1},
                      PairCase{"BothDrew", {Drew("r1"), Drew("r1")}, 1, 0, 0, 0, 1},
                      PairCase{"DrawAgainstWin", {Drew("r1"), Won("r1")}, 0, 1, 0, 0, 1},
                      PairCase{"OnlyOneTold", {Won("r1")}, 0, 0, 1, 0, 1},
                      PairCase{"ThreeInOneRoom", {Won("r1"), Lost("r1"), Lost("r1")}, 0, 1, 0, 0, 1},
                      PairCase{"AgainstTheComputer", {VsComputer(true), VsComputer(false)}, 0, 0, 0, 2, 2}),
    [](const ::testing::TestParamInfo<PairCase>& param) { return std::string(param.param.name); });

TEST(Tally, CountsErrorsByKindAndMatchesInFlight) {
  BotsTally tally;
  tally.AddError("relay connection lost");
  tally.AddError("relay connection lost");
  tally.AddError("backend GetTime: ServiceUnavailable (1123)");
  EXPECT_EQ(tally.ErrorCount(), 3);
  EXPECT_EQ(tally.Errors().at("relay connection lost"), 2);
  tally.MatchStarted();
  tally.MatchStarted();
  tally.MatchStarted();
  tally.MatchAbandoned();
  // Three started, one abandoned and one ended leave one in flight.
  tally.MatchEnded(Won("r1"));
  EXPECT_EQ(tally.MatchesInFlight(), 1);
  EXPECT_EQ(tally.PrizesPaid(), 1);
  EXPECT_EQ(tally.Wins(), 1);
}

}  // namespace
}  // namespace dustup::testing
