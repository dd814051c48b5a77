/*
 * Fires the local player's gun in simulated duels and checks when a shot is allowed, what it
 * damages, what it reports to the other phone and what it shows. Most tests first bring a computer
 * match to the draw through DrawnAgainstAHarmlessComputer, because shooting stays off until then.
 * Player stats, settings and switches are set before the duel starts. A hit also wins the round
 * and turns shooting off, so a test that needs more hits plays on to the next draw, and one that
 * needs only more shots aims the first at the sky or the ground.
 */
#include <gtest/gtest.h>

#include "duel/game_transition_manager.h"
#include "duel/gun_effects_and_sounds.h"
#include "duel/shooting_manager.h"
#include "duel_net/participants_data.h"
#include "platform/engine/rigidbody.h"
#include "tests/support/duel_world.h"

namespace dustup {
namespace {

using Mode = MatchMakingManager::MatchMode;
using testing::DuelWorld;

constexpr float kFrame = DuelWorld::kFrame;

// A computer match whose opponent never gets to shoot, played through the buttons to
// the bell and the draw: the local player may shoot.
NetworkGameManager& DrawnAgainstAHarmlessComputer(DuelWorld& d, Mode mode = Mode::Newbie,
                                                  const scenes::ModeRounds& rounds = {}) {
  d.ComputerTuning(0.0f, 500.0f, 500.0f, 1.0f);
  NetworkGameManager& r = d.StartDuel(mode, true, rounds);
  // EXPECT is used since ASSERT cannot leave a function that returns a reference; a failed step is
  // recorded and the test runs on.
  EXPECT_TRUE(d.PlayToBell());
  d.LookAtDrawTarget();
  EXPECT_TRUE(d.Until([] { return ShootingManager::instance()->CanShoot; }, 1.0f));
  return r;
}

// Counts shots fired, not hits: a tap aimed at the sky adds one, a refused tap adds none.
std::size_t Shots(DuelWorld& d) { return d.world().log().Count("ShotShot"); }

// ----- The cooldown -----

struct CooldownCase {
  const char* name;
  float gap;
  std::size_t shots;
};

class Cooldown : public ::testing::TestWithParam<CooldownCase> {};

TEST_P(Cooldown, SecondTapFiresOnlyOnceHalfASecondHasPassed) {
  DuelWorld d;
  DrawnAgainstAHarmlessComputer(d);
  d.LookAt({0.0f, 1.6f, 30.0f});  // into the sky over the opponent: a miss, no ragdoll
  d.Tap();
  // A tap takes up a frame of its own, so one frame is taken off the wait. For a gap of 0.3 s at
  // 60 frames per second it waits about 0.283 s, and the tap's frame makes up the rest.
  d.Seconds(GetParam().gap - kFrame);  // the next tap's frame comes `gap` after this one
  d.Tap();
  EXPECT_EQ(Shots(d), GetParam().shots);
}

// The limit is inclusive: a gap of exactly 0.5 s already fires the second shot.
INSTANTIATE_TEST_SUITE_P(Gaps, Cooldown,
                         ::testing::Values(CooldownCase{"PointThree", 0.3f, 1}, CooldownCase{"PointFour", 0.4f, 1},
                                           CooldownCase{"PointFive", 0.5f, 2}, CooldownCase{"PointSix", 0.6f, 2}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FireButton, AndTheSameTouchOnTheScreenFireOnce) {
  DuelWorld d;
  DrawnAgainstAHarmlessComputer(d);
  ASSERT_TRUE(d.Press("ShootingButton"));
  d.Tap();  // the touch that pressed the button is also a press of the primary pointer
  EXPECT_EQ(Shots(d), 1u);
  // Once the cooldown has run out the button fires again, so the total goes from 1 to 2 and the
  // first press and touch together made one shot.
  d.Seconds(0.5f);
  ASSERT_TRUE(d.Press("ShootingButton"));
  EXPECT_EQ(Shots(d), 2u);
}

TEST(Shooting, IsOffBeforeTheDrawAndAfterALethalHit) {
  DuelWorld d;
  d.ComputerTuning(0.0f, 500.0f, 500.0f, 1.0f);
  // More than the opponent's 120 health, so the first hit is lethal.
  d.local.damage = 200;
  d.StartDuel(Mode::Newbie, true);
  ASSERT_TRUE(d.PlayToBell());
  d.ShootAt("Chest");
  EXPECT_EQ(Shots(d), 0u) << "the gun is still in its holster";
  EXPECT_FALSE(d.Find("Crosshair"));
  d.LookAtDrawTarget();
  ASSERT_TRUE(d.Until([] { return ShootingManager::instance()->CanShoot; }, 1.0f));
  EXPECT_TRUE(d.Find("Crosshair"));
  EXPECT_TRUE(d.Find("ShootingButton"));
  d.ShootAt("Chest");
  EXPECT_EQ(Shots(d), 1u);
  EXPECT_FALSE(ShootingManager::instance()->CanShoot);
  EXPECT_FALSE(d.Find("Crosshair"));
  // Longer than the half-second cooldown, so the refusal of the next shot can come only from
  // shooting being off after the lethal hit.
  d.Seconds(0.6f);
  d.ShootAt("Spine");
  EXPECT_EQ(Shots(d), 1u);
}

// ----- Damage -----

struct LethalCase {
  const char* name;
  int damage;
  // Health is not stopped at zero: four hits of 30 on 100 health leave -20.
  float healthAfterFourth;
};

class FourthHit : public ::testing::TestWithParam<LethalCase> {};

// Each hit wins a round, and health carries over from round to round: with rounds to
// spare, the fourth round's hit kills.
TEST_P(FourthHit, KillsAHundredHealthOpponent) {
  DuelWorld d;
  d.local.damage = GetParam().damage;
  d.opponent.health = 100;
  // A limit of 10 rounds cannot be reached in four, so only the opponent's health can end this
  // match.
  NetworkGameManager& r = DrawnAgainstAHarmlessComputer(d, Mode::Rockey, {/*rookie*/ 10});
  const char* parts[] = {"Chest", "Spine", "Hips", "RightUpperLeg"};
  for (int i = 0; i < 3; ++i) {
    d.ShootAt(parts[i]);
    // Half a second is well short of the next round, so the values are still those of the round
    // just won.
    d.Seconds(0.5f);
    // With 30 damage the loop sees 70, 40 and 10; with 25 it sees 75, 50 and 25. The bar shows the
    // same value as a share of the full 100.
    EXPECT_FLOAT_EQ(r.OpponentPlayerHealth, 100.0f - static_cast<float>((i + 1) * GetParam().damage));
    EXPECT_FLOAT_EQ(r.OpponentPlayerHealthBarImage->fillAmount, r.OpponentPlayerHealth / 100.0f);
    EXPECT_FALSE(r.GameIsFinished) << "hit " << i + 1;
    EXPECT_EQ(r.MatchRoundsCounterP1, i + 1);
    // Winning the round has turned shooting off, so the next shot counts only after the next draw.
    ASSERT_TRUE(d.PlayNextRoundToDraw()) << "round " << i + 2;
  }
  d.ShootAt(parts[3]);
  EXPECT_FLOAT_EQ(r.OpponentPlayerHealth, GetParam().healthAfterFourth);
  EXPECT_TRUE(r.GameIsFinished);
  EXPECT_TRUE(d.Find("YouWonMatch"));
  // The opponent's character falls: the animation stops and the body is left to physics.
  engine::GameObject& character = r.AIOpponent->transform().Find("Character")->gameObject();
  EXPECT_FALSE(character.GetComponent<engine::Animator>()->enabled());
  EXPECT_FALSE(d.OpponentPart("Head").GetComponent<engine::Rigidbody>()->isKinematic);
  // A fresh character stood up for every round, hit once.
  EXPECT_EQ(character.GetComponent<engine::Animator>()->TriggerCount("Hit"), 1u);
  EXPECT_EQ(r.roundsCounter, 4);
}

INSTANTIATE_TEST_SUITE_P(Damage, FourthHit,
                         ::testing::Values(LethalCase{"TwentyFive", 25, 0.0f}, LethalCase{"Thirty", 30, -20.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

struct HeadshotCase {
  const char* part;
  // Serves as the mission counter and as the number of log lines, so a headshot must be counted
  // and logged exactly once.
  int headshots;
};

class Headshots : public ::testing::TestWithParam<HeadshotCase> {};

TEST_P(Headshots, HeadAndNeckCountForTheMissionsAndDoNormalDamage) {
  DuelWorld d;
  NetworkGameManager& r = DrawnAgainstAHarmlessComputer(d);
  d.ShootAt(GetParam().part);
  EXPECT_TRUE(d.world().log().Contains(std::string("Valid Shot! ") + GetParam().part));
  EXPECT_EQ(ParticipantsData::instance()->MissionsHeadshots, GetParam().headshots);
  EXPECT_EQ(d.world().log().Count("Headshot !!"), static_cast<std::size_t>(GetParam().headshots));
  // A head hit takes the same 25 as a leg hit, leaving 95 of 120.
  EXPECT_FLOAT_EQ(r.OpponentPlayerHealth, 120.0f - 25.0f);
  // The part that was hit is knocked away.
  EXPECT_FALSE(d.OpponentPart(GetParam().part).GetComponent<engine::Rigidbody>()->isKinematic);
}

INSTANTIATE_TEST_SUITE_P(Parts, Headshots,
                         ::testing::Values(HeadshotCase{"Head", 1}, HeadshotCase{"Neck", 1}, HeadshotCase{"Chest", 0},
                                           HeadshotCase{"LeftLowerLeg", 0}),
                         [](const auto& p) { return std::string(p.param.part); });

// ----- One report per shot -----

struct ReportCase {
  const char* name;
  engine::Vector3 lookAt;
  std::vector<std::string> reports;
};

class ShotReports : public ::testing::TestWithParam<ReportCase> {};

// A two-phone match with something to shoot at: a body part of the other player, a
// crate, the ground and the sky.
TEST_P(ShotReports, EachShotTellsTheOtherPhoneExactlyOnce) {
  DuelWorld d;
  d.realtime().inRoom = true;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, false);
  {
    // The tag is all that marks the first box as a body part, since both boxes have the same size.
    // They stand 3 apart and reach only 0.25 to each side, so aiming at one cannot hit the other.
    engine::World::Build build(d.world());
    engine::GameObject& part = d.world().CreateGameObject("Spine");
    part.SetTag("Target");
    part.transform().SetPosition({0.0f, 1.6f, 6.0f});
    part.AddComponent<engine::BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    engine::GameObject& crate = d.world().CreateGameObject("Crate");
    crate.transform().SetPosition({3.0f, 1.6f, 6.0f});
    crate.AddComponent<engine::BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  }
  d.Seconds(0.3f);
  ShootingManager::instance()->ToggleShootingAvailability(true);  // as the draw does
  // Both records are emptied just before the tap, so that whatever the start of the match sent is
  // not taken for a report of this shot.
  r.SentToOthers.clear();
  d.realtime().sent.clear();
  d.LookAt(GetParam().lookAt);
  d.Tap();
  EXPECT_EQ(r.SentToOthers, GetParam().reports);
  // ...each as one remote call to the room.
  EXPECT_EQ(d.realtime().sent, GetParam().reports);
}

// Any shot that does not meet a body part gives the same single report, whether it meets a crate,
// the ground or nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Targets, ShotReports,
    // The round's first body hit is its timed hit as well, told before the damage.
    ::testing::Values(ReportCase{"Body", {0.0f, 1.6f, 6.0f}, {"OpponentSuccessfulShot", "OpponentSingleSuccessfulShot"}},
                      ReportCase{"Crate", {3.0f, 1.6f, 6.0f}, {"OpponentFailedShot"}},
                      ReportCase{"Sand", {0.0f, 0.0f, 4.0f}, {"OpponentFailedShot"}},
                      ReportCase{"Sky", {0.0f, 30.0f, 10.0f}, {"OpponentFailedShot"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ShotReports, AComputerMatchSendsNothing) {
  DuelWorld d;
  d.realtime().inRoom = true;  // even a room left open would hear nothing
  NetworkGameManager& r = DrawnAgainstAHarmlessComputer(d);
  d.LookAt({0.0f, 0.0f, 4.0f});
  d.Tap();
  // Waits out the cooldown. The shot into the ground did not end the round, so the same draw
  // allows a second one.
  d.Seconds(0.5f);
  d.ShootAt("Chest");
  EXPECT_EQ(Shots(d), 2u);
  EXPECT_EQ(d.world().log().Count("LocalPlayerSingleSuccessfulShot"), 1u);
  EXPECT_TRUE(r.SentToOthers.empty());
  EXPECT_TRUE(d.realtime().sent.empty());
}

// ----- Effects -----

struct BloodCase {
  int blood;
  const char* effect;
  // The effect of the opposite setting, which must not appear on the part that was hit.
  const char* other;
};

class HitEffect : public ::testing::TestWithParam<BloodCase> {};

TEST_P(HitEffect, FollowsTheBloodSetting) {
  DuelWorld d;
  d.world().settings().SetInt("blood", GetParam().blood);
  DrawnAgainstAHarmlessComputer(d);
  // The first shot goes into the ground, to show that the sand effect appears under both blood
  // settings.
  d.LookAt({0.5f, 0.0f, 4.0f});
  d.Tap();
  EXPECT_TRUE(d.Find("SandHit"));
  d.Seconds(0.5f);
  d.ShootAt("Chest");
  engine::Transform& chest = d.OpponentPart("Chest").transform();
  EXPECT_TRUE(chest.Find(GetParam().effect)) << "the effect sits on the part that was hit";
  EXPECT_FALSE(chest.Find(GetParam().other));
  // By now the sand effect is more than 2.1 s old, counting the 0.5 s wait before the second shot.
  d.Seconds(1.6f);
  EXPECT_FALSE(d.Find("SandHit")) << "effects remove themselves";
}

INSTANTIATE_TEST_SUITE_P(Settings, HitEffect,
                         ::testing::Values(BloodCase{1, "BloodHit", "CensoredHit"},
                                           BloodCase{0, "CensoredHit", "BloodHit"}),
                         [](const auto& p) { return p.param.blood ? "Blood" : "Censored"; });

struct SoundCase {
  int sounds;
  std::size_t bangs;
};

class MuzzleFlash : public ::testing::TestWithParam<SoundCase> {};

TEST_P(MuzzleFlash, ShowsWithEveryShotAndSoundsOnlyWithSoundsOn) {
  DuelWorld d;
  d.world().settings().SetInt("sounds", GetParam().sounds);
  DrawnAgainstAHarmlessComputer(d);
  engine::GameObject& gun = *GameTransitionManager::instance()->FPSWeapon;
  // Aimed at the sky, so that nothing is hit and the flash, the bang and the animation come from
  // the shot alone.
  d.LookAt({0.0f, 30.0f, 10.0f});
  d.Tap();
  EXPECT_TRUE(gun.transform().Find("MuzzleFlash"));
  // With sounds off the bang is missing, while the flash and the "Shoot" trigger are expected just
  // the same.
  EXPECT_EQ(gun.GetComponent<engine::AudioSource>()->PlayCount("GunShot"), GetParam().bangs);
  EXPECT_EQ(gun.GetComponent<engine::Animator>()->TriggerCount("Shoot"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Settings, MuzzleFlash, ::testing::Values(SoundCase{1, 1}, SoundCase{0, 0}),
                         [](const auto& p) { return p.param.sounds ? "SoundsOn" : "SoundsOff"; });

// ----- The crosshair in Pro matches -----

struct CrosshairCase {
  const char* name;
  Mode mode;
  bool proHasCursor;
  bool imageShown;
};

class ProCrosshair : public ::testing::TestWithParam<CrosshairCase> {};

TEST_P(ProCrosshair, ImageFollowsTheTitleSwitchInProOnly) {
  DuelWorld d;
  testing::DuelBackend backend(d);
  // Set after the backend is in place and before the duel starts, so the crosshair is set up with
  // this value.
  PlayFabManager::instance()->ProHasCursor = GetParam().proHasCursor;
  DrawnAgainstAHarmlessComputer(d, GetParam().mode);
  engine::GameObject* crosshair = d.Find("Crosshair");
  ASSERT_TRUE(crosshair) << "the crosshair object is shown either way";
  // The switch acts on the image component and not on the object, so the object is found even
  // where nothing is drawn.
  EXPECT_EQ(crosshair->GetComponent<engine::Image>()->enabled(), GetParam().imageShown);
}

// The Newbie case has the switch off and still expects the image, which shows that only Pro obeys
// it.
INSTANTIATE_TEST_SUITE_P(Modes, ProCrosshair,
                         ::testing::Values(CrosshairCase{"ProWithout", Mode::Pro, false, false},
                                           CrosshairCase{"ProWith", Mode::Pro, true, true},
                                           CrosshairCase{"NewbieIgnoresTheSwitch", Mode::Newbie, false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace dustup
