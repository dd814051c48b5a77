/*
 * Drives the local player's side of a round, from the ready button to the drawn gun. StartGame
 * shows the button, locks shooting and starts a time-out; Begin reports readiness and arms the
 * draw detection. Update then casts a ray from the camera until it meets the draw target during
 * active play, and DrawWeapon unlocks shooting and tells the referee. The referee is looked up at
 * each use, and the steps that need it are skipped when it is absent.
 */
#include "duel/game_transition_manager.h"

#include "common/scene_objects.h"

#include <limits>

#include "duel/gyro_camera.h"
#include "duel/network_game_manager.h"
#include "duel/shooting_manager.h"
#include "duel_net/players_values_sync.h"
#include "menu/ui_manager.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace dustup {

namespace {

using scene_objects::Show;

void SetShooting(bool on) {
  if (auto* shooting = ShootingManager::instance()) shooting->ToggleShootingAvailability(on);
}

}  // namespace

void GameTransitionManager::StartGame() {
  NetworkGameManager* referee = NetworkGameManager::instance();
  if (referee) Show(referee->ReadyButton, true);
  world().log().Log("ReadyButton Is Active");
  BeginReadyTimeoutTimer = true;
  SetShooting(false);
  BeginGame = false;
  Calibrate();
  if (referee) referee->IncrementRounds();
}

void GameTransitionManager::Calibrate() {
  // GyroCamera turns the view back by this difference: with an applied heading of 130 and an
  // initial one of 90 the offset is 40, so the view faces 90 again.
  if (auto* gyro = GyroCamera::instance()) gyro->calibrationYAngle = gyro->appliedGyroYAngle - gyro->initialYAngle;
}

void GameTransitionManager::LateCalibration() { Calibrate(); }

void GameTransitionManager::Begin() {
  ReadyTimer = 0.0f;
  // Stops RunReadyTimeout from declaring readiness again after the player has done so.
  BeginReadyTimeoutTimer = false;
  BeginDetection = true;
  if (auto* referee = NetworkGameManager::instance()) referee->LocalPlayerIsReady();
  if (UIManager* ui = UIManager::instance()) Show(ui->DrawYourWeaponTextObject, true);
}

void GameTransitionManager::Update() {
  DebugKeys();
  if (engine::Camera* camera = engine::Camera::Main(world())) CurrentAngle = camera->transform().EulerAngles().x;
  DrainStopWatch();
  DetectDraw();
  RunReadyTimeout();
}

void GameTransitionManager::DebugKeys() {
  // On a desktop, without the phone's gestures: "B" declares ready, "D" draws.
  if (world().input().GetKeyDown(engine::KeyCode::B)) Begin();
  if (world().input().GetKeyDown(engine::KeyCode::D)) DrawWeapon();
}

void GameTransitionManager::DrainStopWatch() {
  if (TriggerTimer) {
    UIManager* ui = UIManager::instance();
    if (ui && ui->StopWatchFiller) {
      engine::Image& filler = *ui->StopWatchFiller;
      // CountDownTimeout acts as a rate, in fill per second: at 0.1 a full image empties in about
      // ten seconds.
      filler.fillAmount -= world().DeltaTime() * CountDownTimeout;
      if (filler.fillAmount <= 0.01f) TriggerTimer = false;
    }
  }
  // Tested after the drain, so the filler starts to fall on the frame after BeginGame is first
  // seen here.
  if (BeginGame) TriggerTimer = true;
}

void GameTransitionManager::DetectDraw() {
  engine::Camera* camera = engine::Camera::Main(world());
  if (!camera) return;
  const engine::Transform& eye = camera->transform();
  const auto found = world().Raycast(eye.Position(), eye.Forward(), std::numeric_limits<float>::infinity());
  if (!found) return;
  // Records whatever the ray meets, draw target or not, and keeps the previous hit when it meets
  // nothing.
  hit = *found;
  const NetworkGameManager* referee = NetworkGameManager::instance();
  // GameIsActive keeps a look at the target before the bell from counting; the other two flags let
  // one look draw the gun once, as DrawWeapon flips both.
  if (found->gameObject().CompareTag("Draw") && !WeaponDrawen && BeginDetection && referee &&
      referee->GameIsActive) {
    DrawWeapon();
  }
}

void GameTransitionManager::RunReadyTimeout() {
  // The tutorial has no time-out, so a learner may take as long as needed.
  if (NetworkGameManager::IsTutorial() || !BeginReadyTimeoutTimer) return;
  ReadyTimer += world().DeltaTime();
  if (ReadyTimer < ReadyTimeout) return;
  ReadyTimer = 0.0f;
  BeginReadyTimeoutTimer = false;
  DeclareLocalAvatarsReady();
}

void GameTransitionManager::DeclareLocalAvatarsReady() {
  const bool computer = NetworkGameManager::IsComputerMatch();
  for (PlayersValuesSync* avatar : world().FindObjectsOfType<PlayersValuesSync>()) {
    // Against the computer the local avatar is the one without IsAI; between two phones ownership
    // decides.
    if (computer ? !avatar->IsAI : avatar->IsMine()) avatar->PlayerIsReady();
  }
}

void GameTransitionManager::DrawWeapon() {
  NetworkGameManager* referee = NetworkGameManager::instance();
  // Keeps the gun holstered and shooting locked once the match is over.
  if (referee && referee->GameIsFinished) return;
  BeginGame = true;
  WeaponDrawen = true;
  BeginDetection = false;
  SetShooting(true);
  if (referee && referee->SoundsObject) {
    if (auto* audio = referee->SoundsObject->GetComponent<engine::AudioSource>()) audio->PlayOneShot(DrawSound);
  }
  UIManager* ui = UIManager::instance();
  if (NetworkGameManager::IsTutorial()) {
    if (ui) Show(ui->DrawYourGunNowText, false);
    if (referee) Show(referee->TiltDownCheckMark, true);
    // The one-second wait leaves the check mark visible before the next step's hints replace it.
    Invoke("DelayedStepTwoTutorial", 1.0f);
  }
  if (ui) Show(ui->DrawYourGunNowText, false);
  Show(FPSWeapon, true);
  Show(WeaponHolster, false);
  if (referee) referee->LocalPlayerWeaponDraw();
}

void GameTransitionManager::FinishGame() {
  SetShooting(false);
  BeginDetection = false;
  world().log().Log("Game Finsihed");
}

void GameTransitionManager::DelayedStepTwoTutorial() {
  NetworkGameManager* referee = NetworkGameManager::instance();
  if (!referee) return;
  Show(referee->TiltDeviceToDrawObject, false);
  Show(referee->TiltDownCheckMark, false);
  Show(referee->AimAndShootObject, true);
  Show(referee->AnimatedPhoneTraining, false);
}

}  // namespace dustup
