#pragma once

#include "common/scheduled_methods.h"
#include "common/single_instance.h"

namespace dustup {

// The countdown on the duel screen: 3, 2, 1, "GO!", one step per run of its animation,
// whose end event calls CountDownHandler. Lives on the menu shell's CountDownTextObject.
class CountDown : public SingleInstance<CountDown> {
 public:
  int CountDownNumber = 3;
  bool CountDownFinished = false;
  // The clip whose end event advances the countdown (scene content sets its length).
  std::string StepClip = "CountDownStep";

  void CountDownHandler();
  void ResetCountDown();

  const engine::MethodTable* Methods() const override {
    static const auto table = ScheduledMethods<CountDown>({{"CountDownHandler", &CountDown::CountDownHandler}});
    return &table;
  }
  std::string_view ClassName() const override { return "CountDown"; }
};

}  // namespace dustup
