#pragma once

#include "platform/engine/component.h"
#include "platform/engine/resources.h"

namespace dustup {

// On gun models: which muzzle effect belongs to the gun. Data only.
class WeaponFiringAttributes : public engine::Component {
 public:
  engine::Prefab GunFire;
  std::string_view ClassName() const override { return "WeaponFiringAttributes"; }
};

}  // namespace dustup
