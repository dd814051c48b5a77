#pragma once

#include "common/single_instance.h"

namespace dustup {

// Sequences a round on this phone: ready, draw detection, the draw and the stopwatch.
// The places and guns below are set when the avatars are created; the sequencing comes
// with the draw-aim-fire input.
class GameTransitionManager : public SingleInstance<GameTransitionManager> {
 public:
  bool BeginGame = false;
  float CurrentAngle = 0.0f;
  float ShootingAngleLockThreshold = 25.0f;
  float CountDownTimeout = 0.1f;
  bool TriggerTimer = false;
  bool WeaponDrawen = false;
  bool BeginDetection = false;
  engine::Ref<engine::GameObject> FPSWeapon, WeaponHolster;
  engine::Ref<engine::GameObject> OpponentPlayerPos, LocalPlayerPos;
  std::string DrawSound = "Draw";
  bool BeginReadyTimeoutTimer = false;
  float ReadyTimeout = 7.0f;
  float ReadyTimer = 0.0f;

  std::string_view ClassName() const override { return "GameTransitionManager"; }
};

}  // namespace dustup
