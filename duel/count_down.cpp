/*
 * Runs the countdown before a duel one step per handler call, then sets CountDownFinished and asks
 * the referee to start play. The call after the go signal hides the object, and ResetCountDown
 * puts back the starting values for another run.
 */
#include "duel/count_down.h"

#include "duel/network_game_manager.h"
#include "duel/training_manager.h"
#include "menu/set_arabic_text_example.h"
#include "menu/ui_manager.h"
#include "platform/engine/animator.h"

namespace dustup {

namespace {

void SetLabel(engine::GameObject& object, const std::string& text) {
  if (auto* label = object.GetComponent<engine::Text>()) label->text = text;
}

}  // namespace

void CountDown::CountDownHandler() {
  // From 3, four calls give 2, 1, 0 and -1: two numbers, the go signal, then hiding without
  // replaying the clip, which ends the chain.
  --CountDownNumber;
  if (CountDownNumber < 0) {
    gameObject().SetActive(false);
    return;
  }
  if (CountDownNumber == 0) {
    auto* arabic = gameObject().GetComponent<SetArabicTextExample>();
    if (world().IsArabic() && arabic) {
      arabic->SetEnabled(true);
    } else {
      SetLabel(gameObject(), "GO!");
    }
    const TrainingManager* training = TrainingManager::instance();
    UIManager* ui = UIManager::instance();
    if (!(training && training->IsTrainingActive) && ui && ui->DrawYourGunNowText) {
      ui->DrawYourGunNowText->SetActive(true);
    }
    // Must be set before CheckGameStart, which returns early while this flag is false.
    CountDownFinished = true;
    if (auto* referee = NetworkGameManager::instance()) referee->CheckGameStart();
  } else {
    SetLabel(gameObject(), std::to_string(CountDownNumber));
  }
  if (auto* animator = gameObject().GetComponent<engine::Animator>()) animator->Play(StepClip);
}

void CountDown::ResetCountDown() {
  if (auto* arabic = gameObject().GetComponent<SetArabicTextExample>()) arabic->SetEnabled(false);
  CountDownNumber = 3;
  SetLabel(gameObject(), "3");
  CountDownFinished = false;
}

}  // namespace dustup
