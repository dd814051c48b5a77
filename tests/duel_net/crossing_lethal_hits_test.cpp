#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "duel/shooting_manager.h"
#include "tests/support/online_phones.h"

namespace dustup::testing {
namespace {

using Mode = MatchMakingManager::MatchMode;

// Two phones matched by a real Newbie search, each fighter one hit from death.
class CrossingLethalHits : public OnlinePhones {
 protected:
  void SetUp() override {
    OnlinePhones::SetUp();
    // The relay's referee sees them one hit from death as well.
    adjust_terms_ = [](services::relay::MatchTerms& terms) {
      for (auto& fighter : terms.fighters) fighter.health = 1;
    };
    master_ = &LobbyPhone("master");
    other_ = &LobbyPhone("other");
    Search(*master_, Mode::Newbie);
    ASSERT_TRUE(StepUntil([&] { return master_->realtime->InRoom(); }));
    Search(*other_, Mode::Newbie);
    ASSERT_TRUE(StepUntil([&] { return Referee(*master_) && Referee(*other_) && Referee(*master_)->LocalPlayer &&
                                       Referee(*other_)->LocalPlayer; }, 10.0f))
        << Dump(*master_);
    Step(2);
    for (OnlinePhone* phone : {master_, other_}) {
      NetworkGameManager& r = *Referee(*phone);
      r.LocalPlayerHealth = r.OpponentPlayerHealth = 1.0f;
    }
    ToTheBell({master_, other_}, {master_, other_});
    prize_ = master_->With([] { return MatchMakingManager::instance()->NewbieReward; });
    ASSERT_GT(prize_, 0);
    for (OnlinePhone* phone : {master_, other_}) {
      silverBefore_.push_back(Silver(*phone));
      deathsBefore_.push_back(Deaths(*phone).value_or(0));
    }
  }

  // Fires without stepping a frame, so the other phone has not yet processed anything when this
  // returns.
  void Hit(OnlinePhone& phone) {
    phone.With([] { NetworkGameManager::instance()->LocalPlayerSingleSuccessfulShot(); });
  }


  // Empty when the statistic does not exist yet or the request failed. Since an empty result is a
  // valid answer, a separate flag ends the wait.
  std::optional<std::int32_t> Deaths(OnlinePhone& phone) {
    std::optional<std::int32_t> deaths;
    bool answered = false;
    phone.world.Service<platform::BackendClient>()->GetPlayerStatistics(
        {{"Deaths"}}, [&](const platform::GetPlayerStatisticsResult& r) {
          answered = true;
          for (const auto& s : r.Statistics) {
            if (s.StatisticName == "Deaths") deaths = s.Value;
          }
        },
        [&](const auto&) { answered = true; });
    StepUntil([&] { return answered; }, 1.0f);
    return deaths;
  }

  OnlinePhone* master_ = nullptr;
  OnlinePhone* other_ = nullptr;
  int prize_ = 0;
  std::vector<std::int32_t> silverBefore_, deathsBefore_;
};

struct CrossingCase {
  // Becomes part of the test's name, so it must be unique and free of spaces.
  const char* name;
  bool otherFirst;
  int gapMillis;  // between the two hits on the shared clock; neither phone has heard the other
  bool masterWins;
};

// Adds the parameter in a subclass, so the plain fixture stays usable for the single-hit test
// below.
class CrossingLethalHitsCase : public CrossingLethalHits, public ::testing::WithParamInterface<CrossingCase> {};

TEST_P(CrossingLethalHitsCase, EndInOneWinnerOnePrizeAndOneDeath) {
  const CrossingCase& c = GetParam();
  Hit(c.otherFirst ? *other_ : *master_);
  // Moves the clock without a step. In TheOtherPhoneFirst the other phone hits, 20 ms pass and the
  // master hits, with no message handled in between.
  clock_->Advance(std::chrono::milliseconds(c.gapMillis));
  Hit(c.otherFirst ? *master_ : *other_);
  // Both hold their fire until the master's decision.
  for (OnlinePhone* phone : {master_, other_}) {
    EXPECT_TRUE(Referee(*phone)->LethalHitPending);
    EXPECT_FALSE(Referee(*phone)->GameIsFinished);
    EXPECT_FALSE(phone->With([] { return ShootingManager::instance()->CanShoot; }));
  }
  ASSERT_TRUE(StepUntil([&] { return Referee(*master_)->GameIsFinished && Referee(*other_)->GameIsFinished; }, 3.0f));
  Step(60);  // the delayed headings and the backend's answers
  OnlinePhone& winner = c.masterWins ? *master_ : *other_;
  OnlinePhone& loser = c.masterWins ? *other_ : *master_;
  EXPECT_TRUE(Referee(winner)->YouWonMatch->activeSelf());
  EXPECT_FALSE(Referee(winner)->YouLostMatch->activeSelf());
  EXPECT_TRUE(Referee(loser)->YouLostMatch->activeSelf());
  EXPECT_FALSE(Referee(loser)->YouWonMatch->activeSelf());
  // Picks the noted values: if the other phone wins, the winner's index is 1 and the loser's is 1
  // - 1 = 0.
  const std::size_t winnerIndex = c.masterWins ? 0 : 1;
  EXPECT_EQ(Silver(winner), silverBefore_[winnerIndex] + prize_);
  EXPECT_EQ(Silver(loser), silverBefore_[1 - winnerIndex]);
  // A player who has never died may have no such statistic, hence 0 in its place.
  EXPECT_EQ(Deaths(loser).value_or(0), deathsBefore_[1 - winnerIndex] + 1);
  EXPECT_EQ(Deaths(winner).value_or(0), deathsBefore_[winnerIndex]);
  // Exactly one decision; a second verdict for the second hit would make this 2.
  EXPECT_EQ(master_->LogCount(std::string("Lethal hits decided: ") +
                              (c.masterWins ? "the master client won" : "the other player won")),
            1u);
  EXPECT_EQ(other_->LogCount("LethalHitVerdict: ignored a decision that did not come from the master client"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Order, CrossingLethalHitsCase,
    ::testing::Values(CrossingCase{"TheMasterFirst", false, 20, true}, CrossingCase{"TheOtherPhoneFirst", true, 20, false},
                      // The same millisecond: the hit the master knew of first stands.
                      CrossingCase{"TheSameMoment", false, 0, true}),
    [](const auto& p) { return std::string(p.param.name); });

// One lethal hit, nothing crossing: the shooter wins once the master has waited out the
// other's possible reply.
TEST_F(CrossingLethalHits, ALoneLethalHitWinsAfterTheMastersWait) {
  Hit(*other_);
  // After one frame the shooter must still be undecided, as the master has not finished waiting.
  Step(1);
  EXPECT_FALSE(Referee(*other_)->GameIsFinished);
  ASSERT_TRUE(StepUntil([&] { return Referee(*master_)->GameIsFinished && Referee(*other_)->GameIsFinished; }, 2.0f));
  Step(60);
  EXPECT_TRUE(Referee(*other_)->YouWonMatch->activeSelf());
  EXPECT_TRUE(Referee(*master_)->YouLostMatch->activeSelf());
  EXPECT_EQ(Silver(*other_), silverBefore_[1] + prize_);
}

}  // namespace
}  // namespace dustup::testing
