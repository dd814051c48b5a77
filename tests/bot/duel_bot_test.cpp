#include <gtest/gtest.h>

#include <sstream>

#include "bot/duel_bot.h"
#include "bot/vs_computer_duel.h"
#include "duel/game_transition_manager.h"
#include "duel/shooting_manager.h"
#include "tests/support/duel_world.h"

namespace dustup {
namespace {

using bot::DuelBot;
using bot::PlayVsComputer;
using bot::VsComputerOptions;
using testing::DuelWorld;

std::string Play(const VsComputerOptions& options, bot::VsComputerResult* result = nullptr) {
  std::ostringstream out;
  bot::VsComputerResult r = PlayVsComputer(options, out);
  if (result) *result = r;
  return out.str();
}

TEST(VsComputer, TheSameSeedReplaysTheSameDuel) {
  VsComputerOptions options;
  options.seed = 5;
  bot::VsComputerResult first, second;
  const std::string a = Play(options, &first);
  const std::string b = Play(options, &second);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(first.decided);
  EXPECT_NE(a.find("Winner: "), std::string::npos);
  EXPECT_NE(a.find("Hit at "), std::string::npos);
  EXPECT_NE(a.find("AIDrawDelay: "), std::string::npos) << "the duel's own log lines are there";
  options.seed = 6;
  EXPECT_NE(Play(options), a) << "another seed, another duel";
}

TEST(VsComputer, ReportsEveryHitAndTheFinalHealth) {
  VsComputerOptions options;
  options.seed = 9;
  options.printLog = false;
  bot::VsComputerResult r;
  const std::string out = Play(options, &r);
  ASSERT_TRUE(r.decided);
  std::size_t hitLines = 0;
  for (std::size_t at = out.find("Hit at "); at != std::string::npos; at = out.find("Hit at ", at + 1)) ++hitLines;
  EXPECT_EQ(hitLines, static_cast<std::size_t>(r.playerHits + r.computerHits));
  EXPECT_FLOAT_EQ(r.playerHealth, 100.0f - 30.0f * static_cast<float>(r.computerHits));
  EXPECT_FLOAT_EQ(r.computerHealth, 100.0f - 25.0f * static_cast<float>(r.playerHits));
  // The computer never scores a round, so it wins only by a kill.
  if (r.computerHealth <= 0.0f) {
    EXPECT_TRUE(r.playerWon);
  }
  EXPECT_TRUE(r.playerWon ? r.playerHealth > 0.0f : r.playerHealth <= 0.0f);
  EXPECT_LE(r.playerHits, r.taps);
  EXPECT_TRUE(r.backAtMenu) << "the bot reads the result and presses continue";
  EXPECT_NE(out.find("Final health: Player "), std::string::npos);
}

struct SkillCase {
  const char* name;
  float aimError;
  float computerAccuracy;
  bool botWins;
};

class BotSkill : public ::testing::TestWithParam<SkillCase> {};

TEST_P(BotSkill, DecidesTheDuel) {
  VsComputerOptions options;
  options.printLog = false;
  options.skill.aimErrorDegrees = GetParam().aimError;
  options.tuning.AccuracyProp = GetParam().computerAccuracy;
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    options.seed = seed;
    bot::VsComputerResult r;
    Play(options, &r);
    ASSERT_TRUE(r.decided) << seed;
    EXPECT_EQ(r.playerWon, GetParam().botWins) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Matchups, BotSkill,
                         ::testing::Values(SkillCase{"SteadyHandAgainstABlindComputer", 0.0f, 0.0f, true},
                                           SkillCase{"WildAimAgainstASureShot", 20.0f, 1.0f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The bot only presses buttons, turns the phone and taps: the duel's own input path.
TEST(DuelBot, GoesThroughStartReadyBellDrawAndAim) {
  DuelWorld d;
  d.ComputerTuning(0.0f, 500.0f, 500.0f, 1.0f);
  NetworkGameManager& r = d.StartDuel(MatchMakingManager::MatchMode::Newbie, true);
  DuelBot player(d.world(), {}, 4, false);
  auto step = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      player.BeforeFrame();
      d.Frames(1);
    }
  };
  step(30);
  EXPECT_EQ(player.phase(), DuelBot::Phase::WaitingForReady);
  EXPECT_TRUE(d.world().log().Contains("ReadyButton Is Active"));
  step(30);
  EXPECT_EQ(player.phase(), DuelBot::Phase::WaitingForBell);
  EXPECT_TRUE(r.IsLocalPlayerReady);
  EXPECT_FALSE(GameTransitionManager::instance()->WeaponDrawen);
  // Held upright the whole time: the calibration made the bot's heading straight ahead.
  EXPECT_NEAR(d.Camera().transform().Forward().z, 1.0f, 1e-3f);
  ASSERT_TRUE([&] {
    for (int i = 0; i < 600 && !ShootingManager::instance()->CanShoot; ++i) step(1);
    return ShootingManager::instance()->CanShoot;
  }()) << "the bot tilts the phone onto the draw target after the bell";
  EXPECT_TRUE(r.GameIsActive);
  for (int i = 0; i < 60 * 60 && !r.GameIsFinished; ++i) step(1);
  EXPECT_TRUE(r.GameIsFinished);
  EXPECT_TRUE(r.LocalPlayerWon);
  EXPECT_EQ(r.MatchRoundsCounterP1, r.MatchRoundsLimit);
  EXPECT_FLOAT_EQ(r.OpponentPlayerHealth, 120.0f - 25.0f * static_cast<float>(r.MatchRoundsLimit));
  step(3);
  EXPECT_EQ(player.phase(), DuelBot::Phase::Left);
  EXPECT_GE(player.Taps(), r.MatchRoundsLimit);
}

}  // namespace
}  // namespace dustup
