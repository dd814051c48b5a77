/*
 * Finds the wheel slice under the arrow by comparing angles around the wheel's centre, and reports
 * it once each time the sensor is enabled. OnEnable rearms it and the next Update does the test.
 */
#include "progression/spinner_arrow_sensor.h"

#include <cmath>

#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "progression/spinner_collider_listener.h"

namespace dustup {

namespace {

// The direction of `point` seen from `centre` in the wheel's plane, in degrees.
float AngleAround(const engine::Vector3& centre, const engine::Vector3& point) {
  return std::atan2(point.y - centre.y, point.x - centre.x) * 57.29577951308232f;
}

// The shorter way round between two directions, from 0 to 180 degrees. For -170 and 170 the
// difference is -340, which becomes 20.
float AngleBetween(float a, float b) {
  float d = std::fmod(a - b, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return std::fabs(d);
}

}  // namespace

SpinnerColliderListener* SpinnerArrowSensor::Overlapped() const {
  const engine::GameObject* wheel = Wheel.get();
  if (!wheel) return nullptr;
  const engine::Vector3 centre = wheel->transform().Position();
  const float arrow = AngleAround(centre, transform().Position());
  SpinnerColliderListener* nearest = nullptr;
  // Starting at half an arc, 22.5 degrees by default, rejects listeners farther away, so the
  // result is null when the arrow is over no slice.
  float nearestAngle = SliceArcDegrees / 2.0f;
  for (SpinnerColliderListener* listener : world().FindObjectsOfType<SpinnerColliderListener>()) {
    if (!listener->transform().IsChildOf(wheel->transform())) continue;
    const float angle = AngleBetween(AngleAround(centre, listener->transform().Position()), arrow);
    if (angle <= nearestAngle) {
      nearest = listener;
      nearestAngle = angle;
    }
  }
  return nearest;
}

void SpinnerArrowSensor::Update() {
  if (entered_) return;
  // Set before the call, which can lead through the slice's payout back to SpinnerManager and
  // there disable this sensor.
  entered_ = true;
  if (SpinnerColliderListener* listener = Overlapped()) listener->OnTriggerEnter2D(gameObject());
}

}  // namespace dustup
