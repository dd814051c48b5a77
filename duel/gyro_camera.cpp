#include "duel/gyro_camera.h"

namespace dustup {

namespace {

// The phone's frame has its screen facing up at rest; these turn it into the camera's
// frame (y up, looking along z) of the scene.
const engine::Quaternion& DeviceToScene() {
  static const engine::Quaternion q = engine::math::Euler(90.0f, 180.0f, 0.0f);
  return q;
}

const engine::Quaternion& ScreenRoll() {
  static const engine::Quaternion q = engine::math::Euler(0.0f, 0.0f, 180.0f);
  return q;
}

}  // namespace

engine::Quaternion GyroCamera::CameraRotation(const engine::Quaternion& attitude, float calibration) {
  return engine::math::Euler(0.0f, -calibration, 0.0f) * DeviceToScene() * attitude * ScreenRoll();
}

void GyroCamera::Start() {
  EnableGyroscope(true);
  initialYAngle = transform().EulerAngles().y;
}

void GyroCamera::Update() {
  const auto& gyro = world().input().gyro();
  if (!gyro.enabled) return;
  engine::Transform& t = transform();
  // Own axes multiply on the right, world axes on the left.
  t.SetRotation(gyro.attitude * ScreenRoll());
  t.SetRotation(DeviceToScene() * t.Rotation());
  appliedGyroYAngle = t.EulerAngles().y;
  t.SetRotation(engine::math::AngleAxis(-calibrationYAngle, engine::math::kUp) * t.Rotation());
}

void GyroCamera::CalibrateYAngle() { calibrationYAngle = appliedGyroYAngle - initialYAngle; }

void GyroCamera::EnableGyroscope(bool _enable) { world().input().gyro().enabled = _enable; }

}  // namespace dustup
