#pragma once

#include <algorithm>
#include <cmath>

#include "platform/engine/math.h"

namespace dustup::bot {

// How a phone's orientation shows on its screen. The gyroscope reports the phone's pose
// with the screen facing up at rest; the camera looks out of the phone's back, and the
// screen shows that view turned half a turn about it. A player knows this the way
// everyone knows which way to tilt a phone to look down.
namespace phone_pose {

inline const engine::Quaternion& RestToScene() {
  static const engine::Quaternion q = engine::math::Euler(90.0f, 180.0f, 0.0f);
  return q;
}

inline const engine::Quaternion& ScreenTurn() {
  static const engine::Quaternion q = engine::math::Euler(0.0f, 0.0f, 180.0f);
  return q;
}

// The pose of a phone held upright in portrait, its back facing `headingDegrees` in
// the room (0 is wherever the gyroscope's reference points).
inline engine::Quaternion Upright(float headingDegrees) {
  return glm::inverse(RestToScene()) * engine::math::Euler(0.0f, headingDegrees, 0.0f) *
         glm::inverse(ScreenTurn());
}

// The pose that turns the view from what the screen shows now into `wanted`, for a
// phone held at `attitude`: the turn seen on the screen, made in the phone's own axes.
inline engine::Quaternion Turned(const engine::Quaternion& attitude, const engine::Quaternion& viewNow,
                                 const engine::Quaternion& wanted) {
  return glm::normalize(attitude * ScreenTurn() * (glm::inverse(viewNow) * wanted) * glm::inverse(ScreenTurn()));
}

// A hand turns the phone at a limited speed: at most `maxDegrees` of the way to `goal`.
inline engine::Quaternion Towards(const engine::Quaternion& from, const engine::Quaternion& goal, float maxDegrees) {
  const float angle = engine::math::Angle(from, goal);
  if (angle <= maxDegrees || angle <= 0.0f) return goal;
  return glm::normalize(glm::slerp(from, goal, std::clamp(maxDegrees / angle, 0.0f, 1.0f)));
}

// The angle in degrees between two view directions.
inline float DegreesBetween(const engine::Vector3& a, const engine::Vector3& b) {
  const float la = glm::length(a), lb = glm::length(b);
  if (la <= 0.0f || lb <= 0.0f) return 180.0f;
  return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) * engine::math::kRad2Deg;
}

}  // namespace phone_pose
}  // namespace dustup::bot
