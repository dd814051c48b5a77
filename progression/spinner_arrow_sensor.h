#pragma once

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace dustup {

class SpinnerColliderListener;

// The arrow's trigger area over the prize wheel. The wheel is flat in the x-y plane and
// each slice's trigger area is the arc around its listener, seen from the wheel's
// centre. Each time the sensor is enabled it reports the one area it overlaps, as a 2D
// trigger reports the areas it enters.
class SpinnerArrowSensor : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Wheel;
  float SliceArcDegrees = 45.0f;

  // The slice listener under the arrow now, or none.
  SpinnerColliderListener* Overlapped() const;

  std::string_view ClassName() const override { return "SpinnerArrowSensor"; }

 protected:
  void OnEnable() override { entered_ = false; }
  void Update() override;

 private:
  bool entered_ = false;
};

}  // namespace dustup
