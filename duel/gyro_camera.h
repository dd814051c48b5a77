#pragma once

#include "common/single_instance.h"
#include "platform/engine/math.h"

namespace dustup {

// On the camera's object: the view follows the phone's orientation. The heading the
// player held the phone at when the game started counts as straight ahead, so nobody
// has to turn round in the room to face the opponent.
class GyroCamera : public SingleInstance<GyroCamera> {
 public:
  float initialYAngle = 0.0f;
  float appliedGyroYAngle = 0.0f;
  float calibrationYAngle = 0.0f;
  float minAngle = -45.0f;
  float maxAngle = 45.0f;
  engine::Quaternion quaternion{1.0f, 0.0f, 0.0f, 0.0f};
  float XAngle = 0.0f;
  engine::Quaternion localRot{1.0f, 0.0f, 0.0f, 0.0f};

  void CalibrateYAngle();
  void EnableGyroscope(bool _enable);

  // The camera rotation for a gyroscope attitude and a heading offset:
  // Euler(0, -calibration, 0) * Euler(90, 180, 0) * attitude * Euler(0, 0, 180).
  static engine::Quaternion CameraRotation(const engine::Quaternion& attitude, float calibration);

  std::string_view ClassName() const override { return "GyroCamera"; }

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace dustup
