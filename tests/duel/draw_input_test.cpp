#include <gtest/gtest.h>

#include "common/scene_objects.h"
#include "duel/acceleration_readings.h"
#include "duel/count_down.h"
#include "duel/mouse_camera.h"
#include "duel/raise_and_aim.h"
#include "duel/self_destruct.h"
#include "duel/shooting_manager.h"
#include "duel/training_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/rigidbody.h"
#include "tests/support/duel_world.h"

namespace dustup {
namespace {

using Mode = MatchMakingManager::MatchMode;
using testing::DuelWorld;
using engine::math::Euler;

// ----- The ready time-out -----

class ReadyTimeout : public ::testing::TestWithParam<bool> {};

TEST_P(ReadyTimeout, DeclaresReadyAfterSevenSecondsExceptInTheTutorial) {
  const bool tutorial = GetParam();
  DuelWorld d;
  TrainingManager::instance()->IsTrainingActive = tutorial;
  NetworkGameManager& r = d.StartDuel(tutorial ? Mode::None : Mode::Newbie, true);
  ASSERT_TRUE(d.Press("StartGameButton"));
  EXPECT_TRUE(d.world().log().Contains("ReadyButton Is Active"));
  EXPECT_TRUE(d.Find("Ingame"));
  EXPECT_FALSE(d.Find("MainMenu"));
  // The wait runs from the StartGameButton press: 6.95 s is just short of the seven seconds, and
  // the next 0.1 s brings it to 7.05 s, just past them.
  d.Seconds(6.95f);
  EXPECT_FALSE(r.IsLocalPlayerReady);
  EXPECT_TRUE(d.Find("ReadyButton"));
  d.Seconds(0.1f);
  EXPECT_EQ(r.IsLocalPlayerReady, !tutorial);
  EXPECT_EQ(d.Find("ReadyButton") == nullptr, !tutorial);
  d.Seconds(10.0f);
  EXPECT_EQ(r.IsLocalPlayerReady, !tutorial) << "the tutorial waits for the press";
}

INSTANTIATE_TEST_SUITE_P(Duels, ReadyTimeout, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Tutorial" : "Newbie"; });

TEST(ReadyButton, DeclaresReadyAndShowsTheDrawPrompt) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  ASSERT_TRUE(d.Press("StartGameButton"));
  EXPECT_EQ(r.roundsCounter, 1) << "the first round's banner";
  ASSERT_TRUE(d.Press("ReadyButton"));
  EXPECT_TRUE(r.IsLocalPlayerReady);
  EXPECT_TRUE(GameTransitionManager::instance()->BeginDetection);
  EXPECT_FALSE(d.Find("ReadyButton"));
  EXPECT_TRUE(d.Find("DrawYourWeaponText"));
  d.Seconds(8.0f);
  EXPECT_EQ(d.world().log().Count("AIDrawDelay: " + scene_objects::Decimal(r.AIAccuracyTimeout)),
            1u)
      << "no second ready from the time-out, one start";
}

// ----- The draw -----

TEST(Draw, OnlyAfterTheBellAndOncePerRound) {
  DuelWorld d;
  d.ComputerTuning(0.0f, 500.0f, 500.0f, 1.0f);
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  GameTransitionManager& transition = *GameTransitionManager::instance();
  d.Seconds(0.3f);
  ASSERT_TRUE(d.Press("StartGameButton"));
  ASSERT_TRUE(d.Press("ReadyButton"));
  d.LookAtDrawTarget();
  d.Frames(10);
  // The ray must already rest on the object tagged Draw. Without this check the next one could
  // pass just because the camera was looking elsewhere.
  EXPECT_TRUE(transition.hit.collider && transition.hit.gameObject().CompareTag("Draw")) << "the view is on it";
  EXPECT_FALSE(transition.WeaponDrawen) << "no draw before the bell";
  ASSERT_TRUE(d.Until([&] { return r.GameIsActive; }));
  EXPECT_EQ(d.SoundCount(r.BeginBellSound), 1u);
  d.Frames(2);
  EXPECT_TRUE(transition.WeaponDrawen);
  EXPECT_EQ(d.SoundCount("Draw"), 1u);
  EXPECT_TRUE(ShootingManager::instance()->CanShoot);
  EXPECT_TRUE(transition.FPSWeapon->activeSelf());
  EXPECT_FALSE(transition.WeaponHolster->activeSelf());
  EXPECT_FALSE(d.Find("DrawYourGunNowText"));
  // Up onto the opponent and down again: still the one draw.
  d.LookAt({0.0f, 1.6f, 10.0f});
  d.Frames(5);
  d.LookAtDrawTarget();
  d.Frames(5);
  EXPECT_EQ(d.SoundCount("Draw"), 1u);
  EXPECT_EQ(d.SoundCount(r.BeginBellSound), 1u) << "the countdown starts play once";
}

TEST(Draw, TheDesktopKeyIsIgnoredOnceTheMatchIsOver) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  r.FinishGame(true);
  // D is the desktop key for drawing. FinishGame has already run, so the tap must leave both the
  // weapon and the shooting permission untouched.
  d.world().input().TapKey(engine::KeyCode::D);
  d.Frames(1);
  EXPECT_FALSE(GameTransitionManager::instance()->WeaponDrawen);
  EXPECT_FALSE(ShootingManager::instance()->CanShoot);
}

// ----- The gyroscope camera -----

struct GyroCase {
  const char* name;
  engine::Vector3 attitudeEuler;
  // Yaw in degrees that the camera takes off: 30 here turns the view by -30 about the vertical
  // axis.
  float calibration;
};

class GyroFormula : public ::testing::TestWithParam<GyroCase> {};

TEST_P(GyroFormula, CameraRotationIsTheCalibratedDeviceRotation) {
  DuelWorld d;
  d.StartDuel(Mode::Newbie, true);
  d.Seconds(0.3f);
  GyroCamera& gyro = *GyroCamera::instance();
  ASSERT_TRUE(gyro.enabled()) << "the shooting component hands the camera to the gyroscope";
  ASSERT_TRUE(d.world().input().gyro().enabled);
  gyro.calibrationYAngle = GetParam().calibration;
  const engine::Quaternion attitude = Euler(GetParam().attitudeEuler);
  d.world().input().gyro().attitude = attitude;
  d.Frames(1);
  // The product applies from right to left: a half turn about the device's z axis, the attitude,
  // the change from device axes to scene axes, and last the calibration yaw. The calibration has
  // to stay leftmost so that it turns the finished view about the world's vertical; further right
  // it would turn about a tilted axis.
  const engine::Quaternion expected = Euler(0.0f, -GetParam().calibration, 0.0f) * Euler(90.0f, 180.0f, 0.0f) *
                                      attitude * Euler(0.0f, 0.0f, 180.0f);
  // The angle between the two rotations is compared, not their four components, because q and -q
  // describe the same rotation.
  EXPECT_LT(engine::math::Angle(d.Camera().transform().Rotation(), expected), 0.01f);
  // The applied yaw is the one before calibration. In the case with calibration 30 the camera is
  // turned by -30, yet appliedGyroYAngle must not show that turn.
  const float uncalibrated = engine::math::EulerAngles(Euler(90.0f, 180.0f, 0.0f) * attitude * Euler(0.0f, 0.0f, 180.0f)).y;
  EXPECT_NEAR(gyro.appliedGyroYAngle, uncalibrated, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Attitudes, GyroFormula,
                         ::testing::Values(GyroCase{"Upright", {90.0f, 0.0f, 0.0f}, 0.0f},
                                           GyroCase{"TiltedAndTurned", {60.0f, 20.0f, -35.0f}, 0.0f},
                                           GyroCase{"Calibrated", {75.0f, -40.0f, 10.0f}, 30.0f},
                                           GyroCase{"CalibratedOtherWay", {100.0f, 15.0f, 5.0f}, -72.5f}),
                         [](const auto& p) { return std::string(p.param.name); });

struct PoseCase {
  const char* name;
  engine::Vector3 attitudeEuler;
  engine::Vector3 forward;
};

class PhonePose : public ::testing::TestWithParam<PoseCase> {};

// What a player sees: a phone flat on the table looks at the ground, one held upright
// looks ahead, one tilted halfway looks down at the ground in front.
TEST_P(PhonePose, ShowsTheViewOutOfThePhonesBack) {
  DuelWorld d;
  d.StartDuel(Mode::Newbie, true);
  d.Seconds(0.3f);
  d.world().input().gyro().attitude = Euler(GetParam().attitudeEuler);
  d.Frames(1);
  const engine::Vector3 forward = d.Camera().transform().Forward();
  EXPECT_NEAR(forward.x, GetParam().forward.x, 1e-4f);
  EXPECT_NEAR(forward.y, GetParam().forward.y, 1e-4f);
  EXPECT_NEAR(forward.z, GetParam().forward.z, 1e-4f);
  // A level right-hand vector excludes roll, which the forward vector alone cannot show.
  EXPECT_NEAR(d.Camera().transform().Right().y, 0.0f, 1e-4f) << "the picture is not on its side";
}

// Halfway is a 45 degree tilt, so forward drops and advances by equal parts: -sin 45 and cos 45,
// both 0.70710678 in size.
INSTANTIATE_TEST_SUITE_P(Poses, PhonePose,
                         ::testing::Values(PoseCase{"Flat", {0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
                                           PoseCase{"Upright", {90.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
                                           PoseCase{"Halfway", {45.0f, 0.0f, 0.0f}, {0.0f, -0.70710678f, 0.70710678f}}),
                         [](const auto& p) { return std::string(p.param.name); });

class Calibration : public ::testing::TestWithParam<float> {};

TEST_P(Calibration, MakesTheHeldDirectionStraightAhead) {
  const float heading = GetParam();
  DuelWorld d;
  d.StartDuel(Mode::Newbie, true);
  d.Seconds(0.3f);
  // The player stands turned away from the scene's initial heading.
  d.world().input().gyro().attitude = glm::inverse(Euler(90.0f, 180.0f, 0.0f)) * Euler(0.0f, heading, 0.0f) *
                                      glm::inverse(Euler(0.0f, 0.0f, 180.0f));
  // The attitude above is the camera formula solved backwards: the fixed rotations cancel, and
  // what is left is a pure yaw by the heading.
  d.Frames(1);
  const GyroCamera& gyro = *GyroCamera::instance();
  // Both sides are wrapped into one turn before comparing, because a heading of -30 is read back
  // as 330.
  EXPECT_NEAR(engine::math::Repeat360(d.Camera().transform().EulerAngles().y - gyro.initialYAngle),
              engine::math::Repeat360(heading), 0.01f);
  ASSERT_TRUE(d.Press("StartGameButton"));
  d.Frames(1);
  const engine::Vector3 forward = d.Camera().transform().Forward();
  EXPECT_NEAR(forward.x, 0.0f, 1e-4f);
  EXPECT_NEAR(forward.z, 1.0f, 1e-4f) << "facing the opponent without turning round";
}

INSTANTIATE_TEST_SUITE_P(Headings, Calibration, ::testing::Values(30.0f, -30.0f, 135.0f),
                         [](const auto& p) { return 'H' + std::to_string(static_cast<int>(p.param + 360.0f) % 360); });

// ----- The stopwatch -----

TEST(StopWatch, DrainsATenthASecondOnceTheGunIsDrawn) {
  DuelWorld d;
  d.ComputerTuning(0.0f, 500.0f, 500.0f, 1.0f);
  d.StartDuel(Mode::Newbie, true);
  ASSERT_TRUE(d.PlayToBell());
  engine::Image& filler = *UIManager::instance()->StopWatchFiller;
  EXPECT_FLOAT_EQ(filler.fillAmount, 1.0f);
  d.LookAtDrawTarget();
  ASSERT_TRUE(d.Until([] { return GameTransitionManager::instance()->WeaponDrawen; }, 1.0f));
  // The level is sampled once the gun is drawn. At a tenth per second, two seconds take 0.2 off
  // it, and the 0.01 of tolerance stands for a tenth of a second.
  const float start = filler.fillAmount;
  d.Seconds(2.0f);
  EXPECT_NEAR(start - filler.fillAmount, 0.2f, 0.01f);
}

// ----- Small stand-alone components -----

TEST(MouseLook, FollowsTheAxesAndClampsThePitch) {
  engine::World world;
  engine::World::Scope scope(world);
  engine::GameObject& eye = world.CreateGameObject("Eye");
  eye.transform().SetEulerAngles({-10.0f, 20.0f, 0.0f});  // tilted up a little
  auto& look = eye.AddComponent<MouseCamera>();
  world.Tick(0.0f);
  EXPECT_FLOAT_EQ(look.rotX, -10.0f) << "tilted up is a negative pitch, not 350 degrees";
  EXPECT_FLOAT_EQ(look.rotY, 20.0f);
  world.input().SetAxis("Mouse X", 0.5f);
  world.input().SetAxis("Mouse Y", 0.2f);
  // Ten steps of 0.1 s at 100 degrees per second per unit of axis: yaw goes 20 + 0.5 * 100 = 70,
  // and pitch goes -10 - 0.2 * 100 = -30, because a positive Mouse Y lowers the pitch.
  world.Advance(1.0f, 0.1f);
  EXPECT_NEAR(look.rotY, 70.0f, 1e-3f);
  EXPECT_NEAR(look.rotX, -30.0f, 1e-3f);
  world.input().SetAxis("Mouse Y", -5.0f);
  // Without a limit this second would add 500 degrees and end at 470; the pitch stops at 80.
  world.Advance(1.0f, 0.1f);
  EXPECT_FLOAT_EQ(look.rotX, 80.0f);
  EXPECT_NEAR(eye.transform().EulerAngles().x, 80.0f, 1e-3f);
}

TEST(SelfDestruct, RemovesAnEffectTwoSecondsAfterItWasMade) {
  DuelWorld d;
  engine::GameObject* effect = d.world().Instantiate("Effects/SandHit", {0.0f, 0.0f, 0.0f}, engine::math::Identity());
  ASSERT_TRUE(effect);
  // The effect deletes itself, which would leave the raw pointer dangling. The Ref turns false
  // instead, so it can still be asked afterwards.
  const engine::Ref<engine::GameObject> ref = effect->ref();
  d.Seconds(1.95f);
  EXPECT_TRUE(ref);
  d.Seconds(0.1f);
  EXPECT_FALSE(ref);
}

TEST(AccelerationReadings, WritesTheThreeReadings) {
  engine::World world;
  engine::World::Scope scope(world);
  engine::GameObject& object = world.CreateGameObject("Readings");
  auto& label = object.AddComponent<engine::Text>();
  object.AddComponent<AccelerationReadings>().ReadingsText = label.RefTo<engine::Text>();
  world.input().SetAcceleration({0.25f, -1.0f, 0.5f});
  world.Tick(0.1f);
  EXPECT_EQ(label.text, "x: 0.25\n Y: -1\n Z: 0.5\n");
}

TEST(RaiseAndAim, ShootsOnlyWithThePhoneHeldUp) {
  engine::World world;
  engine::World::Scope scope(world);
  world.resources().Register("Bullet", [](engine::World& w) -> engine::GameObject& {
    engine::GameObject& bullet = w.CreateGameObject("Bullet");
    bullet.AddComponent<engine::Rigidbody>().useGravity = false;
    return bullet;
  });
  engine::GameObject& gun = world.CreateGameObject("Gun");
  engine::GameObject& crosshair = world.CreateGameObject("Crosshair");
  auto& aim = gun.AddComponent<RaiseAndAim>();
  aim.Crosshair = crosshair.ref();
  aim.Bullet = world.resources().Load("Bullet");
  // Here the y reading is weaker than the z one, and the phone counts as lowered. The later
  // reading of -0.7 on both axes counts as raised, so the limit lies between the two.
  world.input().SetAcceleration({0.0f, -0.5f, -0.8f});
  world.Tick(0.1f);
  EXPECT_TRUE(world.input().gyro().enabled);
  EXPECT_FALSE(aim.CanShoot);
  EXPECT_FALSE(crosshair.activeSelf());
  aim.Shoot();
  EXPECT_FALSE(aim.Projectile);
  world.input().SetAcceleration({0.0f, -0.7f, -0.7f});
  world.Tick(0.1f);
  EXPECT_TRUE(aim.CanShoot);
  EXPECT_TRUE(crosshair.activeSelf());
  aim.Shoot();
  ASSERT_TRUE(aim.Projectile);
  EXPECT_FLOAT_EQ(aim.Projectile->GetComponent<engine::Rigidbody>()->velocity.z, 1000.0f);
}

}  // namespace
}  // namespace dustup
