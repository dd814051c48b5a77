#pragma once

#include "platform/engine/component.h"

namespace dustup {

// Mouse look for playing at a desk. On the phone the shooting component turns it off
// shortly after the duel starts and the gyroscope takes over.
class MouseCamera : public engine::Component {
 public:
  float mouseSensitivity = 100.0f;
  float clampAngle = 80.0f;
  float rotY = 0.0f;
  float rotX = 0.0f;

  std::string_view ClassName() const override { return "MouseCamera"; }

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace dustup
