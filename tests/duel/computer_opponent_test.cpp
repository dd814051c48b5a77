/*
 * Tests the computer opponent from the bell to the end of the match, and how a computer account's
 * profile becomes the opponent. The duel tests set the tuning before StartDuel, play to the bell,
 * then let virtual time pass and count animator triggers and log lines, which serve as the record
 * of draws, shots and hits. The profile tests instead fill the shop catalog, hand AIManager a full
 * set of values, and follow them into the participant records, the entry fee and the loaded duel.
 */
#include <gtest/gtest.h>

#include <vector>

#include "duel/shooting_manager.h"
#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "platform/engine/rigidbody.h"
#include "shop/shop_data.h"
#include "tests/support/duel_world.h"

namespace dustup {
namespace {

using Mode = MatchMakingManager::MatchMode;
using testing::DuelWorld;

// An event is seen at the end of the frame in which it ran, so it can appear up to one frame after
// it was due; the extra millisecond absorbs rounding.
constexpr double kFrameTolerance = static_cast<double>(DuelWorld::kFrame) + 1e-3;

// Dereferences AIOpponent unchecked, so it is for duels against the computer, after StartDuel.
engine::Animator& ComputerAnimator(NetworkGameManager& r) {
  return *r.AIOpponent->GetComponent<PlayersValuesSync>()->OpponentAnimator;
}

// The World times, after the bell, at which the computer drew and fired.
struct Timeline {
  // Seconds since the bell, in the order they were seen.
  std::vector<double> draws, shots;
};

// Takes the current time as the bell, so call it straight after PlayToBell. It steps one frame at
// a time and notes the time whenever a counter has grown. Two events of one kind within a frame
// would give a single entry, which is fine while shots lie many frames apart.
Timeline Watch(DuelWorld& d, NetworkGameManager& r, float seconds) {
  Timeline t;
  const double bell = d.world().Time();
  engine::Animator& animator = ComputerAnimator(r);
  std::size_t draws = 0, shots = 0;
  const double end = bell + static_cast<double>(seconds);
  while (d.world().Time() < end) {
    d.Frames(1);
    if (animator.TriggerCount("Draw") > draws) t.draws.push_back(d.world().Time() - bell);
    // This line is logged for each shot whether it hits or misses, so it counts shots even at zero
    // accuracy, where no hit is logged.
    const std::size_t balancer = d.world().log().Count("AIShootingBalancer");
    if (balancer > shots) t.shots.push_back(d.world().Time() - bell);
    draws = animator.TriggerCount("Draw");
    shots = balancer;
  }
  return t;
}

// With a reaction time of 1.0 and a ratio of 0.6, the draw comes at 0.5 and the shots at 1.0, 1.6,
// 2.2 and 2.8. Watching for 3.05 seconds takes in the fourth shot but ends well before a fifth at
// 3.4.
TEST(ComputerTimeline, DrawsAtHalfItsReactionShootsAtItThenEveryReactionTimesRatio) {
  DuelWorld d;
  d.ComputerTuning(0.0f, 1.0f, 1.0f, 0.6f);  // a reaction time of exactly one second
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  ASSERT_TRUE(d.PlayToBell());
  EXPECT_FLOAT_EQ(r.AIAccuracyTimeout, 1.0f);
  EXPECT_TRUE(d.world().log().Contains("AIDrawDelay: 1"));
  const Timeline t = Watch(d, r, 3.05f);
  ASSERT_EQ(t.draws.size(), 1u);
  EXPECT_NEAR(t.draws[0], 0.5, kFrameTolerance);
  const double expected[] = {1.0, 1.6, 2.2, 2.8};
  ASSERT_EQ(t.shots.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(t.shots[i], expected[i], kFrameTolerance) << "shot " << i;
  EXPECT_EQ(ComputerAnimator(r).TriggerCount("Fire"), 4u) << "each miss plays the firing animation";
}

// Even the slowest reaction allowed, 1.2 seconds, puts the second shot at 1.2 + 0.5 * 1.2 = 1.8,
// so the 2.5 seconds watched hold the two shots needed.
TEST(ComputerTimeline, ReactionTimeIsDrawnWithinItsBoundsAtTheBell) {
  DuelWorld d("English", 21);
  d.ComputerTuning(0.0f, 0.8f, 1.2f, 0.5f);
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  ASSERT_TRUE(d.PlayToBell());
  EXPECT_GE(r.AIAccuracyTimeout, 0.8f);
  EXPECT_LE(r.AIAccuracyTimeout, 1.2f);
  const Timeline t = Watch(d, r, 2.5f);
  ASSERT_GE(t.shots.size(), 2u);
  // Each of the two scheduled steps (draw, then shot) waits for the frame after it is due.
  EXPECT_NEAR(t.shots[0], r.AIAccuracyTimeout, 2.0 * kFrameTolerance);
  // The gap between shots is the ratio times the reaction time drawn at the bell; for a reaction
  // of 1.0 it would be 0.5 seconds.
  EXPECT_NEAR(t.shots[1] - t.shots[0], 0.5f * r.AIAccuracyTimeout, kFrameTolerance);
}

struct AccuracyCase {
  const char* name;
  float accuracy;
  std::size_t hits;  // in the first four shots
};

class ComputerAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(ComputerAccuracy, DecidesWhetherEachShotHits) {
  DuelWorld d;
  // Four hits of 30 take 120, more than the usual 100 health, so the match would end during the
  // count without this larger reserve.
  d.local.health = 1000;
  d.ComputerTuning(GetParam().accuracy, 0.5f, 0.5f, 1.0f);
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  ASSERT_TRUE(d.PlayToBell());
  d.Seconds(2.05f);  // shots at 0.5, 1.0, 1.5 and 2.0 s
  EXPECT_EQ(d.world().log().Count("AIShootingBalancer"), 4u);
  EXPECT_EQ(d.world().log().Count("AIOpponentSingleSuccessfulShot"), GetParam().hits);
  // At full accuracy this is 1000 - 4 * 30 = 880, and the bar must show 880 / 1000 = 0.88. At zero
  // accuracy both stay full and no TakenHit object appears.
  EXPECT_FLOAT_EQ(r.LocalPlayerHealth, 1000.0f - 30.0f * static_cast<float>(GetParam().hits));
  EXPECT_FLOAT_EQ(r.LocalPlayerHealthBarImage->fillAmount, r.LocalPlayerHealth / 1000.0f);
  EXPECT_EQ(d.Find("TakenHit") != nullptr, GetParam().hits > 0);
}

// Only the two extremes are used, because their hit counts do not depend on the random draws.
INSTANTIATE_TEST_SUITE_P(Values, ComputerAccuracy,
                         ::testing::Values(AccuracyCase{"Always", 1.0f, 4}, AccuracyCase{"Never", 0.0f, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// Health goes 100, 60, 20, -20: it is not clamped at zero. The firing animation is counted for the
// first two shots only.
TEST(ComputerHits, TheThirdOfFortyKillsWithoutAFiringAnimation) {
  DuelWorld d;
  d.opponent.damage = 40;
  d.ComputerTuning(1.0f, 0.5f, 0.5f, 1.0f);
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  ASSERT_TRUE(d.PlayToBell());
  d.LookAt({0.0f, 1.6f, 10.0f});  // the phone held up, facing the opponent
  // Stops between the second shot at 1.0 and the third at 1.5, to see the match still open with 20
  // health left.
  d.Seconds(1.05f - DuelWorld::kFrame);
  EXPECT_FLOAT_EQ(r.LocalPlayerHealth, 20.0f);
  EXPECT_EQ(ComputerAnimator(r).TriggerCount("Fire"), 2u);
  EXPECT_FALSE(r.GameIsFinished);
  d.Seconds(0.5f);
  EXPECT_FLOAT_EQ(r.LocalPlayerHealth, -20.0f);
  EXPECT_TRUE(r.GameIsFinished);
  EXPECT_EQ(ComputerAnimator(r).TriggerCount("Fire"), 2u) << "the killing shot is not animated";
  // The dead camera: off the gyroscope, a body that falls, rolled over.
  engine::Camera& camera = d.Camera();
  EXPECT_FALSE(GyroCamera::instance()->enabled());
  ASSERT_TRUE(camera.gameObject().GetComponent<engine::Rigidbody>());
  EXPECT_TRUE(camera.gameObject().GetComponent<engine::BoxCollider>());
  EXPECT_NEAR(camera.transform().EulerAngles().z, 25.0f, 0.5f);
  d.Seconds(1.0f);
  EXPECT_NEAR(camera.transform().Position().y, 0.0f, 1e-3) << "the view has dropped to the ground";
  // Time enough for several more shots at one every half second, so a count still at three shows
  // that shooting has ended.
  d.Seconds(3.0f);
  EXPECT_EQ(d.world().log().Count("AIShootingBalancer"), 3u) << "nothing after the match";
}

TEST(ComputerHits, StopAfterTheLocalPlayerKillsTheComputer) {
  DuelWorld d;
  d.local.damage = 200;
  d.local.health = 1000;
  // Zero accuracy keeps the player's health at 1000 throughout, while shots still come every 0.4
  // seconds.
  d.ComputerTuning(0.0f, 0.4f, 0.4f, 1.0f);
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  ASSERT_TRUE(d.PlayToBell());
  d.Seconds(0.85f);  // shots at 0.4 and 0.8 s
  ASSERT_EQ(d.world().log().Count("AIShootingBalancer"), 2u);
  d.LookAtDrawTarget();
  // The player may not fire at once after facing the draw target; shooting before CanShoot is set
  // would not test the kill.
  ASSERT_TRUE(d.Until([] { return ShootingManager::instance()->CanShoot; }, 1.0f));
  d.ShootAt("Chest");
  ASSERT_TRUE(r.GameIsFinished);
  // Counted after the kill and not assumed to be two, since the computer may have fired again
  // while the player was aiming. At 0.4 seconds a shot, the three seconds that follow would
  // otherwise add at least seven.
  const std::size_t balancer = d.world().log().Count("AIShootingBalancer");
  const std::size_t fired = ComputerAnimator(r).TriggerCount("Fire");
  d.Seconds(3.0f);
  EXPECT_EQ(d.world().log().Count("AIShootingBalancer"), balancer);
  EXPECT_EQ(ComputerAnimator(r).TriggerCount("Fire"), fired);
  EXPECT_FLOAT_EQ(r.LocalPlayerHealth, 1000.0f);
}

TEST(Coach, BecomesReadyAndStrafesButNeverDraws) {
  DuelWorld d;
  // Set before StartDuel, together with Mode::None, to get the coach in place of an armed
  // opponent.
  TrainingManager::instance()->IsTrainingActive = true;
  // These values would give a sure hit every half second, so the absence of draws, shots and
  // damage over five seconds comes from the training and not from a harmless tuning.
  d.ComputerTuning(1.0f, 0.5f, 0.5f, 1.0f);
  NetworkGameManager& r = d.StartDuel(Mode::None, true);
  ASSERT_TRUE(d.PlayToBell());
  auto* coach = r.AIOpponent->GetComponent<PlayersValuesSync>();
  EXPECT_TRUE(r.IsOpponentPlayerReady);
  EXPECT_NE(coach->CurrentStrafing, PlayersValuesSync::Starfing::None);
  d.Seconds(5.0f);
  EXPECT_EQ(ComputerAnimator(r).TriggerCount("Draw"), 0u);
  EXPECT_EQ(d.world().log().Count("AIShootingBalancer"), 0u);
  EXPECT_FALSE(d.world().log().Contains("AIOpponentDraw"));
  EXPECT_FLOAT_EQ(r.LocalPlayerHealth, 100.0f);
  EXPECT_EQ(r.P2NameText->text, "Coach");
}

// ----- Taking over a computer account's profile -----

class ComputerProfile : public ::testing::Test {
 protected:
  // Puts one record in the catalog for each id that Fill passes, because the profile names its
  // items by id and an id without a record is refused.
  void SetUp() override {
    ShopData& catalog = *ShopData::instance();
    auto part = [](const std::string& id, ShopData::CustomizationPartType type) {
      auto p = std::make_shared<item_records::CustomizationPart>();
      p->itemID = id;
      p->CustomizationPartType = type;
      return p;
    };
    using T = ShopData::CustomizationPartType;
    catalog.HatsObjects.push_back(part("hat_1", T::Hats));
    catalog.HeadsObjects.push_back(part("head_1", T::Heads));
    catalog.ShirtsObjects.push_back(part("shirt_1", T::Shirts));
    catalog.PantsObjects.push_back(part("pants_1", T::Pants));
    catalog.BootsObjects.push_back(part("boots_1", T::Boots));
    auto gun = std::make_shared<item_records::Guns>();
    gun->itemID = "gun_colt";
    catalog.GunsObjects.push_back(gun);
  }

  // Only the gun varies between tests. The order of the bare numbers matters: 0.7 is the accuracy,
  // then the maximum 1.4 comes before the minimum 0.6, the reverse of ComputerTuning, and 0.5 is
  // the ratio. Near the end, 150 is health and 35 damage.
  void Fill(const std::string& gunId) {
    AIManager::instance()->FillActiveAIData("ai-7", "Doc", "char_1", gunId, 12, 3, 0.9f, 400, 7, 0.7f, 1.4f, 0.6f,
                                            0.5f, "hat_1", "head_1", "shirt_1", "pants_1", "boots_1", 150, 35,
                                            "Female");
  }

  // As a fixture member it is built before SetUp runs, so the instances used there already exist.
  DuelWorld d;
};

// Follows the same values to three places: the computer's own record, its tuning, and the opponent
// the duel will use.
TEST_F(ComputerProfile, FillsTheRecordTheTuningAndTheOpponent) {
  Fill("gun_colt");
  const AIManager& ai = *AIManager::instance();
  EXPECT_EQ(ai.AIParticipantInstance.name, "Doc");
  ASSERT_TRUE(ai.AIParticipantInstance.selectedGun);
  EXPECT_EQ(ai.AIParticipantInstance.selectedGun->itemID, "gun_colt");
  ASSERT_TRUE(ai.AIParticipantInstance.Boots);
  EXPECT_EQ(ai.AIParticipantInstance.Boots->itemID, "boots_1");
  EXPECT_FLOAT_EQ(ai.AISupportValuesInstance.AccuracyProp, 0.7f);
  EXPECT_FLOAT_EQ(ai.AISupportValuesInstance.MaxKill, 1.4f);
  EXPECT_FLOAT_EQ(ai.AISupportValuesInstance.MinKill, 0.6f);
  EXPECT_FLOAT_EQ(ai.AISupportValuesInstance.decRatio, 0.5f);
  const Participant& opponent = ParticipantsData::instance()->OpponentPlayer;
  EXPECT_EQ(opponent.name, "Doc");
  EXPECT_EQ(opponent.playfabID, "ai-7");
  EXPECT_EQ(opponent.TotalHealth, 150);
  EXPECT_EQ(opponent.TotalDamage, 35);
  EXPECT_EQ(opponent.kills, 12);
  EXPECT_EQ(opponent.Gender, "Female");
  EXPECT_EQ(opponent.selectedGun, ai.AIParticipantInstance.selectedGun) << "one shared catalog record";
}

TEST_F(ComputerProfile, TakesTheEntryFeeOnTheBackendAndThenLoadsTheDuel) {
  testing::DuelBackend backend(d);
  MatchMakingManager& mm = *MatchMakingManager::instance();
  mm.CurrentMatchMode = Mode::Newbie;
  mm.NewbieFees = 30;
  // Written in lower case here, while the backend's balance is read under "CH"; the fee must still
  // reach that balance.
  mm.NewbieFeesCurrency = "ch";
  AIManager::instance()->AIIsActive = true;
  // The fee is checked as a difference, so the test does not depend on the starting balance.
  const auto before = backend.Balances();
  Fill("gun_colt");
  // A few frames let the fee's answer arrive. They must not already load the duel, which is
  // expected only after the further 2.1 seconds.
  d.Frames(3);
  EXPECT_EQ(backend.Balances().at("CH") - before.at("CH"), -30);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kMenuSceneIndex) << "the versus screen stays a moment";
  d.Seconds(2.1f);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kGameSceneIndex);
  ASSERT_TRUE(NetworkGameManager::instance());
  // The profile's health of 150 has to survive the scene change and become the opponent's health
  // in the duel.
  EXPECT_FLOAT_EQ(NetworkGameManager::instance()->OpponentPlayerHealth, 150.0f);
}

// The clothing ids are all in the catalog, so the gun alone causes the refusal and is the only id
// named in the log.
TEST_F(ComputerProfile, AnUnknownGunLeavesTheOpponentAsItWasAndNamesTheId) {
  const std::string before = ParticipantsData::instance()->OpponentPlayer.name;
  Fill("gun_missing");
  EXPECT_EQ(ParticipantsData::instance()->OpponentPlayer.name, before);
  EXPECT_TRUE(d.world().log().Contains("FillOtherPlayerData: unknown item ids: \"gun_missing\""));
}

}  // namespace
}  // namespace dustup
