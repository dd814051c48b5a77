/*
 * Holds the state of the local draw sequence, which Update advances every frame and the public
 * methods switch from phase to phase. The flags carry the phase between calls, so their order
 * matters: readiness arms detection, and the draw disarms it.
 */
#pragma once

#include <string>

#include "common/scheduled_methods.h"
#include "common/single_instance.h"
#include "platform/engine/collider.h"

namespace dustup {

// Sequences a round on this phone: the ready button and its time-out, readiness, the
// draw target watched after the bell, the draw itself and the stopwatch.
class GameTransitionManager : public SingleInstance<GameTransitionManager> {
 public:
  bool BeginGame = false;
  float CurrentAngle = 0.0f;
  float ShootingAngleLockThreshold = 25.0f;
  float CountDownTimeout = 0.1f;
  bool TriggerTimer = false;
  bool WeaponDrawen = false;
  // True from Begin until the draw or the end of the game; DetectDraw ignores the target
  // otherwise.
  bool BeginDetection = false;
  engine::Ref<engine::GameObject> FPSWeapon, WeaponHolster;
  engine::Ref<engine::GameObject> OpponentPlayerPos, LocalPlayerPos;
  engine::RaycastHit hit;
  std::string DrawSound = "Draw";
  bool BeginReadyTimeoutTimer = false;
  // Seconds the player has to declare ready before RunReadyTimeout does it.
  float ReadyTimeout = 7.0f;
  float ReadyTimer = 0.0f;

  void StartGame();
  void Begin();
  void DrawWeapon();
  void Calibrate();
  void LateCalibration();
  void FinishGame();
  void DelayedStepTwoTutorial();

  const engine::MethodTable* Methods() const override {
    // The strings passed to Invoke have to match these entries.
    static const auto table = ScheduledMethods<GameTransitionManager>(
        {{"DelayedStepTwoTutorial", &GameTransitionManager::DelayedStepTwoTutorial},
         {"LateCalibration", &GameTransitionManager::LateCalibration}});
    return &table;
  }
  std::string_view ClassName() const override { return "GameTransitionManager"; }

 protected:
  void Update() override;

 private:
  void DebugKeys();
  void DrainStopWatch();
  void DetectDraw();
  void RunReadyTimeout();
  void DeclareLocalAvatarsReady();
};

}  // namespace dustup
