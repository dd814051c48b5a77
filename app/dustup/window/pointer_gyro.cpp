#include "app/dustup/window/pointer_gyro.h"

#include <algorithm>

#include "platform/engine/rect_transform.h"

namespace dustup::app::window {

engine::Vector2 PointerGyro::ViewAngles(const engine::Vector2& p) {
  const float across = std::clamp(p.x / engine::kReferenceWidth, 0.0f, 1.0f) * 2.0f - 1.0f;
  const float down = std::clamp(p.y / engine::kReferenceHeight, 0.0f, 1.0f) * 2.0f - 1.0f;
  return {down * kPitchRange, across * kYawRange};
}

engine::Quaternion PointerGyro::AttitudeFor(float pitch, float yaw) {
  // The phone's frame has its screen up at rest; the camera looks out of its back and
  // the screen shows that view turned half a turn.
  const engine::Quaternion restToScene = engine::math::Euler(90.0f, 180.0f, 0.0f);
  const engine::Quaternion screenTurn = engine::math::Euler(0.0f, 0.0f, 180.0f);
  return glm::normalize(glm::inverse(restToScene) * engine::math::Euler(pitch, yaw, 0.0f) * glm::inverse(screenTurn));
}

}  // namespace dustup::app::window
