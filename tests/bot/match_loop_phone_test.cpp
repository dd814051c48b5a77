#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bot/bots_tally.h"
#include "bot/match_loop_phone.h"
#include "shop/local_player_inventory.h"
#include "tests/support/online_phones.h"

namespace dustup::testing {
namespace {

using bot::BotsTally;
using bot::MatchLoopPhone;
using Stage = MatchLoopPhone::Stage;

constexpr int kStartingSilver = 1000;  // the title's initial deposit
constexpr int kNewbieFee = 50;
constexpr int kNewbiePrize = 100;

// Bot phones that loop on random matches, on the embedded backend and relay and the
// virtual clock: the whole loop, tutorial to prize, without a network.
class MatchLoop : public OnlinePhones {
 protected:
  // A loop listens on its phone's relay client: it goes before the phones do.
  void TearDown() override {
    loops_.clear();
    OnlinePhones::TearDown();
  }

  MatchLoopPhone& Loop(OnlinePhone& phone, double firstSearchAfter, double stallSeconds = 120.0) {
    bot::MatchLoopOptions options;
    options.seed = 100 + loops_.size();
    options.firstSearchAfter = firstSearchAfter;
    options.stallSeconds = stallSeconds;
    loops_.push_back(std::make_unique<MatchLoopPhone>(phone.world, options, tally_, [this] { return may_start_; }));
    return *loops_.back();
  }

  static int Silver(OnlinePhone& phone) {
    return phone.With([] {
      return LocalPlayerInventory::instance()->GetCurrencyBalance(LocalPlayerInventory::CurrencyType::Cash);
    });
  }

  BotsTally tally_;
  bool may_start_ = true;
  std::vector<std::unique_ptr<MatchLoopPhone>> loops_;
};

TEST_F(MatchLoop, TwoNewPlayersPlayTheTutorialThenMatchAfterMatchAndArePaid) {
  OnlinePhone& a = NewPhone("loop-a");
  OnlinePhone& b = NewPhone("loop-b");
  MatchLoopPhone& first = Loop(a, 0.0);
  MatchLoopPhone& second = Loop(b, 1.0);
  // Three matches each, then the run wants no more.
  ASSERT_TRUE(StepUntil(
      [&] {
        first.BeforeFrame();
        second.BeforeFrame();
        may_start_ = first.MatchesPlayed() + second.MatchesPlayed() < 6;
        return first.Over() && second.Over();
      },
      400.0f))
      << Dump(a) << "\n---\n" << Dump(b);

  EXPECT_EQ(tally_.Errors(), (std::map<std::string, int>{}));
  EXPECT_EQ(tally_.Tutorials(), 2);
  EXPECT_EQ(first.MatchesPlayed(), 3);
  EXPECT_EQ(second.MatchesPlayed(), 3);
  const BotsTally::Pairs pairs = tally_.PairedMatches();
  EXPECT_EQ(pairs.complete, 3);
  EXPECT_EQ(pairs.disputed + pairs.one_sided, 0);
  EXPECT_EQ(tally_.VsComputer(), 0);
  EXPECT_EQ(tally_.Wins(), 3);
  EXPECT_EQ(tally_.PrizesPaid(), 3);
  EXPECT_EQ(tally_.MatchesInFlight(), 0);
  EXPECT_EQ(tally_.SpreadOf(BotsTally::Latency::SearchToMatch).count, 6u);
  // Six fees and three prizes between them, as the balances show.
  EXPECT_EQ(Silver(a) + Silver(b), 2 * kStartingSilver - 6 * kNewbieFee + 3 * kNewbiePrize);
  EXPECT_EQ(first.stage(), Stage::Idle);
  EXPECT_EQ(second.stage(), Stage::Idle);
}

// A search that cannot end in time is a stall of that step, counted once, and the match
// it belonged to no longer counts as in flight.
TEST_F(MatchLoop, ASearchLongerThanTheStallBoundIsAStall) {
  OnlinePhone& alone = NewPhone("loop-alone");
  // Alone, the search waits for the computer's time-out, longer than this bound.
  MatchLoopPhone& loop = Loop(alone, 0.0, 40.0);
  bool searched = false;
  ASSERT_TRUE(StepUntil(
      [&] {
        loop.BeforeFrame();
        searched = searched || loop.stage() == Stage::Searching;
        // The tutorial and the menu fit the bound; only the search is made too long.
        if (loop.stage() == Stage::Searching) {
          alone.With([] { PhotonManager::instance()->MatchMakingTimeout = 60.0f; });
        }
        return loop.Over();
      },
      300.0f))
      << Dump(alone);
  EXPECT_TRUE(searched);
  EXPECT_EQ(loop.stage(), Stage::Stalled);
  EXPECT_EQ(tally_.Errors(), (std::map<std::string, int>{{"stalled searching", 1}}));
  EXPECT_EQ(tally_.MatchesInFlight(), 0);
  EXPECT_EQ(tally_.MatchesDone(), 0);
}

}  // namespace
}  // namespace dustup::testing
