#pragma once

#include "common/single_instance.h"

namespace dustup {

// Whether the tutorial duel is being prepared or played.
class TrainingManager : public SingleInstance<TrainingManager> {
 public:
  bool IsTrainingActive = false;
  engine::Ref<engine::GameObject> WelcomeCanvas;
  engine::Ref<engine::GameObject> MainCanvas;

  std::string_view ClassName() const override { return "TrainingManager"; }
};

}  // namespace dustup
