#pragma once

#include <chrono>
#include <vector>

#include "common/single_instance.h"
#include "platform/engine/ui.h"

namespace dustup {

class SpinnerArrowSensor;

// The daily prize wheel: a spin speeds the wheel up to its top speed and lets it slow
// down with a little randomness, and the slice under the arrow pays when it stops. After
// the title's number of spins the wheel locks until the backend's timed lock item runs
// out; the spins used survive restarts in the phone's "SP" setting. One per menu scene.
class SpinnerManager : public SingleInstance<SpinnerManager> {
 public:
  using Object = engine::Ref<engine::GameObject>;
  using Label = engine::Ref<engine::Text>;

  // The title value "spinnerrewards".
  struct SpinAttribute {
    std::vector<int> Rewards;
  };

  Object RewardsHolderObject;
  Object SpinCircle;
  float SpeedLimit = 800.0f;
  engine::Ref<SpinnerArrowSensor> ArrowCollider;
  Label SpinNumberText;
  int spinLimit = 3;
  bool CanSpin = true;
  Label TimerText;
  double Timer = 0.0;
  bool TimerEnable = false;
  std::chrono::duration<double> timespan{0.0};
  Object LockedObject, SpinnerPage, LockedSpinButton, FreeGiftObject, WatchVideoTexts;

  void SpinnerButtonClicked();
  void StartSpin();
  void SpinClickVideo();
  void SetRemainingTime(double _seconds);
  void SpinsAvailable();
  void UpdateSpinsUI();
  void ResetSpin();
  void FinishedSpin();

  // The wheel's state, for the screen and its tests.
  float Speed() const { return speed; }
  int SpinCount() const { return spinCount; }
  bool IsSpinning() const { return IsSpiningIncrease || IsSpiningDecrease; }
  // "HH:MM:SS" of a remaining time; whole days are not shown.
  static std::string TimerDisplay(double seconds);

  std::string_view ClassName() const override { return "SpinnerManager"; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void TurnWheel(float dt);
  void CountDown(float dt);
  void SyncTitleValues(bool applyAll);

  float speed = 0.0f;
  bool IsSpiningIncrease = false;
  bool IsSpiningDecrease = false;
  float AdditiveAngle = 0.0f;
  int spinCount = 0;
  float hours = 0.0f, minutes = 0.0f, seconds = 0.0f;
  // The backend's prizes last put on the slices; a slice the title never named keeps
  // the scene's prize.
  std::vector<int> applied_prizes_;
};

}  // namespace dustup
