#pragma once

#include "common/scheduled_methods.h"
#include "platform/engine/component.h"

namespace dustup {

// On a mission entry's collected stamp. The stamp's sounds belong to its animation: a
// stamp shown without the animation (a mission collected earlier, filled from the
// stored record) stays silent, and once the animation has played they are muted again.
class MissionCollectedStamp : public engine::Component {
 public:
  // The end of the stamp animation (a clip event).
  void StampAnimationEnded();

  const engine::MethodTable* Methods() const override {
    static const auto table =
        ScheduledMethods<MissionCollectedStamp>({{"StampAnimationEnded", &MissionCollectedStamp::StampAnimationEnded}});
    return &table;
  }
  std::string_view ClassName() const override { return "MissionCollectedStamp"; }

 protected:
  void OnEnable() override;

 private:
  void MuteSounds();
};

}  // namespace dustup
