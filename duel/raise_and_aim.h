#pragma once

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/resources.h"

namespace dustup {

// An early way of aiming, kept for trying things out in a scene: the gun may fire
// while the phone is held up, the view turns with the gyroscope's rotation rate, and a
// shot launches a physical bullet.
class RaiseAndAim : public engine::Component {
 public:
  // The accelerometer's y reading at or below which the phone counts as held up.
  static constexpr float kRaisedY = -0.7f;
  static constexpr float kBulletForce = 1000.0f;

  engine::Ref<engine::GameObject> Crosshair;
  bool CanShoot = false;
  engine::Prefab Bullet;
  engine::Ref<engine::GameObject> Projectile;
  engine::Quaternion rot_ini{1.0f, 0.0f, 0.0f, 0.0f};

  void Shoot();
  void CustomReset();
  std::string_view ClassName() const override { return "RaiseAndAim"; }

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace dustup
