#pragma once

#include "common/single_instance.h"

namespace dustup {

// The tutorial duel: whether it is being prepared or played, and the menu's welcome
// screen that offers it to a new player.
class TrainingManager : public SingleInstance<TrainingManager> {
 public:
  bool IsTrainingActive = false;
  engine::Ref<engine::GameObject> WelcomeCanvas;
  engine::Ref<engine::GameObject> MainCanvas;

  // The welcome screen's start control: a duel against the coach, found at once.
  void BeginTutorial();

  std::string_view ClassName() const override { return "TrainingManager"; }
};

}  // namespace dustup
