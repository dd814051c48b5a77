#pragma once

#include "common/single_instance.h"

namespace dustup {

// The local player's shooting. The shot itself comes with the shooting; the permission
// switch is what the referee and the draw need now.
class ShootingManager : public SingleInstance<ShootingManager> {
 public:
  bool CanShoot = false;
  engine::Ref<engine::GameObject> Crosshair;

  void ToggleShootingAvailability(bool _canShoot);
  std::string_view ClassName() const override { return "ShootingManager"; }
};

}  // namespace dustup
