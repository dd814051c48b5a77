#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ui.h"

namespace dustup {

// A debugging label that shows the accelerometer's three readings every frame.
class AccelerationReadings : public engine::Component {
 public:
  engine::Ref<engine::Text> ReadingsText;

  std::string_view ClassName() const override { return "AccelerationReadings"; }

 protected:
  void Update() override;
};

}  // namespace dustup
