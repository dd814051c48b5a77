/*
 * Runs the prize wheel frame by frame and limits how often it can be spun. StartSpin sets the
 * wheel going, TurnWheel speeds it up and slows it down, and at standstill it enables the arrow
 * sensor, whose hit on a slice pays out and comes back through FinishedSpin. That counts the spin
 * and, at the limit, asks the backend for the lock. SetRemainingTime then starts the countdown,
 * and SpinsAvailable opens the wheel again.
 */
#include "progression/spinner_manager.h"

#include <cmath>
#include <cstdio>

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "menu/ui_manager.h"
#include "platform/engine/transform.h"
#include "progression/missions_manager.h"
#include "progression/rewards_holder.h"
#include "progression/spinner_arrow_sensor.h"
#include "progression/spinner_element.h"

namespace dustup {

using scene_objects::SetLabel;
using scene_objects::Show;

namespace {

constexpr const char* kSpinsUsed = "SP";
constexpr float kAcceleration = 200.0f;
constexpr float kSteadyDeceleration = 200.0f;
// Below this speed the wheel slows by a random amount each frame, so where it stops
// cannot be foreseen.
constexpr float kRandomSlowDownBelow = 100.0f;

void ShowSemiFullLoading(bool visible) {
  if (UIManager* ui = UIManager::instance()) Show(ui->SemiFullLoading, visible);
}

}  // namespace

// Fractions are cut off and negative times count as 0: 3725.9 gives "01:02:05". Hours wrap at 24,
// so 90000 seconds, which is 25 hours, shows as "01:00:00".
std::string SpinnerManager::TimerDisplay(double remaining) {
  const auto total = static_cast<long long>(std::floor(std::max(remaining, 0.0)));
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", (total / 3600) % 24, (total / 60) % 60, total % 60);
  return text;
}

void SpinnerManager::Start() {
  PlayFabManager* backend = PlayFabManager::instance();
  // On a later menu load the start-up chain has read the title values already.
  SyncTitleValues(backend && !backend->PlayfabPlayerID.empty());
  UpdateSpinsUI();
  Show(WatchVideoTexts, false);
}

// Called every frame from Update, so it returns early while the prizes equal those last applied.
// Otherwise only changed slices are written: going from 10, 20 to 10, 50 touches the second alone.
// `applyAll` skips the comparison and writes them all.
void SpinnerManager::SyncTitleValues(bool applyAll) {
  const PlayFabManager* backend = PlayFabManager::instance();
  if (!backend) return;
  if (backend->Spinner.Limit != spinLimit) {
    spinLimit = backend->Spinner.Limit;
    UpdateSpinsUI();
  }
  const std::vector<int>& prizes = backend->Spinner.SlicePrizes;
  if (!applyAll && prizes == applied_prizes_) return;
  const RewardsHolder* holder = RewardsHolderObject ? RewardsHolderObject->GetComponent<RewardsHolder>() : nullptr;
  if (holder) {
    // Stops at the shorter of the two lists, so surplus prizes or surplus slices are left alone.
    for (std::size_t i = 0; i < prizes.size() && i < holder->RewardsList.size(); ++i) {
      const bool changed = i >= applied_prizes_.size() || applied_prizes_[i] != prizes[i];
      if (!applyAll && !changed) continue;
      engine::GameObject* slice = holder->RewardsList[i].get();
      if (auto* element = slice ? slice->GetComponent<SpinnerElement>() : nullptr) element->SetReward(prizes[i]);
    }
  }
  applied_prizes_ = prizes;
}

void SpinnerManager::Update() {
  const float dt = world().DeltaTime();
  SyncTitleValues(false);
  TurnWheel(dt);
  CountDown(dt);
}

// With the default limit of 800 the wheel takes about 4 seconds to reach top speed and 3.5 to fall
// to 100; the random part then lasts from about 1 to a little over 3 seconds. Each step is scaled
// by the frame time, so the pace does not depend on the frame rate.
void SpinnerManager::TurnWheel(float dt) {
  if (IsSpiningIncrease) {
    if (speed <= SpeedLimit) {
      speed += kAcceleration * dt;
    } else {
      IsSpiningIncrease = false;
      IsSpiningDecrease = true;
    }
  }
  if (IsSpiningDecrease) {
    if (speed > 0.0f) {
      if (speed > kRandomSlowDownBelow) speed -= kSteadyDeceleration * dt;
      else speed -= static_cast<float>(world().random().Range(30, 100)) * dt;
    }
    // The decrease flag stays set at standstill, so IsSpinning remains true until ResetSpin clears
    // it. This keeps a new spin from starting between the stop and the payout.
    if (speed <= 0.0f) {
      speed = 0.0f;
      if (SpinnerArrowSensor* sensor = ArrowCollider.get()) sensor->SetEnabled(true);
    }
  }
  if (speed > 0.0f) {
    if (engine::GameObject* wheel = SpinCircle.get()) wheel->transform().Rotate({0.0f, 0.0f, speed * dt});
  }
}

void SpinnerManager::CountDown(float dt) {
  if (!TimerEnable) return;
  // Counted in double because a lock can last many hours: near 80000 seconds neighbouring floats
  // are about 0.008 apart, and subtracting one frame's time would be rounded noticeably.
  Timer -= static_cast<double>(dt);
  timespan = std::chrono::duration<double>(std::max(Timer, 0.0));
  const auto total = static_cast<long long>(std::floor(timespan.count()));
  hours = static_cast<float>((total / 3600) % 24);
  minutes = static_cast<float>((total / 60) % 60);
  seconds = static_cast<float>(total % 60);
  SetLabel(TimerText, TimerDisplay(Timer));
  if (Timer <= 1.0) {
    // The lock is over once; running this every frame after would uncover the spin
    // button in the middle of a spin.
    TimerEnable = false;
    SpinsAvailable();
  }
}

void SpinnerManager::SpinnerButtonClicked() { Show(SpinnerPage, true); }

void SpinnerManager::StartSpin() {
  // Must come before the limit check: spinCount rises only in FinishedSpin, so during the last
  // allowed spin the count is still below the limit and would let a second start through.
  if (IsSpinning()) return;
  if (TimerEnable) {
    world().log().Log("StartSpin: the spinner is locked");
    return;
  }
  if (spinCount >= spinLimit) {
    // Every spin of the period is used but no lock holds: the lock item could not be
    // had. No spin past the limit; the lock is asked for again instead.
    world().log().Log("StartSpin: every spin of this period is used; asking for the lock again");
    if (PlayFabManager* backend = PlayFabManager::instance()) backend->PurchaseSideItem("");
    ShowSemiFullLoading(true);
    Show(FreeGiftObject, false);
    return;
  }
  if (MissionsManager* missions = MissionsManager::instance()) {
    missions->MissionTrigger(MissionsManager::MissionCatType::Spins, -1);
  }
  // Disables the sensor before the wheel moves, so that enabling it at standstill is a real change
  // and rearms it. It also starts the speed from 0.
  ResetSpin();
  IsSpiningIncrease = true;
  IsSpiningDecrease = false;
  Show(LockedSpinButton, true);
}

void SpinnerManager::SpinClickVideo() { StartSpin(); }

void SpinnerManager::ResetSpin() {
  if (SpinnerArrowSensor* sensor = ArrowCollider.get()) sensor->SetEnabled(false);
  speed = 0.0f;
  IsSpiningIncrease = false;
  IsSpiningDecrease = false;
}

void SpinnerManager::FinishedSpin() {
  spinCount += 1;
  // Saved at once, so a restart cannot give back a spin already used. With a limit of 3, the first
  // two spins only update the label and the third also asks for the lock.
  world().settings().SetInt(kSpinsUsed, spinCount);
  UpdateSpinsUI();
  if (spinCount >= spinLimit) {
    if (PlayFabManager* backend = PlayFabManager::instance()) backend->PurchaseSideItem("");
    ShowSemiFullLoading(true);
    Show(FreeGiftObject, false);
  }
  ResetSpin();
  Show(LockedSpinButton, false);
}

// Takes the lock time in seconds. Zero or less means no lock and opens the wheel at once;
// otherwise the spinner page closes and the countdown starts.
void SpinnerManager::SetRemainingTime(double _seconds) {
  ShowSemiFullLoading(false);
  if (_seconds <= 0.0) {
    SpinsAvailable();
    return;
  }
  Show(FreeGiftObject, false);
  Show(LockedObject, true);
  Timer = _seconds;
  // The stored count is cleared when the lock begins, not when it ends, so SpinsAvailable reads 0
  // even if the app was restarted meanwhile. spinCount in memory is left alone, so after a third
  // spin the label still reads "3/3" during the lock.
  world().settings().SetInt(kSpinsUsed, 0);
  UpdateSpinsUI();
  Show(SpinnerPage, false);
  TimerEnable = true;
  SetLabel(TimerText, TimerDisplay(Timer));
}

void SpinnerManager::SpinsAvailable() {
  Show(FreeGiftObject, true);
  Show(LockedObject, false);
  Show(LockedSpinButton, false);
  // Read from the setting and not simply set to 0, since this also runs when no lock was held:
  // with two spins used before a restart, the count resumes at 2.
  spinCount = world().settings().GetInt(kSpinsUsed, 0);
  UpdateSpinsUI();
}

void SpinnerManager::UpdateSpinsUI() { SetLabel(SpinNumberText, std::to_string(spinCount) + "/" + std::to_string(spinLimit)); }

}  // namespace dustup
