#pragma once

#include "platform/engine/math.h"

namespace dustup::app::window {

// The mouse in the place of the phone's gyroscope: where the pointer sits on the screen
// is where the phone points. The middle of the screen holds the phone upright; the
// bottom edge tilts it well past the draw, the top raises it, the sides turn it.
class PointerGyro {
 public:
  static constexpr float kPitchRange = 70.0f;  // degrees down at the bottom edge, up at the top
  static constexpr float kYawRange = 45.0f;    // degrees to either side at the side edges

  // The view the pointer asks for at a point of the reference screen, as pitch (down is
  // positive) and yaw in degrees.
  static engine::Vector2 ViewAngles(const engine::Vector2& referencePoint);

  // The gyroscope's attitude for a phone showing the view of `pitch` and `yaw`: the
  // inverse of how the game turns an attitude into its camera's rotation.
  static engine::Quaternion AttitudeFor(float pitch, float yaw);

  static engine::Quaternion AttitudeAt(const engine::Vector2& referencePoint) {
    const engine::Vector2 view = ViewAngles(referencePoint);
    return AttitudeFor(view.x, view.y);
  }
};

}  // namespace dustup::app::window
