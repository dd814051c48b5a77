#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/resources.h"

namespace dustup {

// On each gun model: the muzzle flash and the bang of one shot.
class GunEffectsAndSounds : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ParticlePos;
  engine::Prefab FiringParticleSystem;
  std::string FiringSound = "GunShot";
  engine::Ref<engine::GameObject> tempPaticle;

  void TakeShot();
  void Clean();
  std::string_view ClassName() const override { return "GunEffectsAndSounds"; }

 protected:
  void OnDisable() override { Clean(); }
};

}  // namespace dustup
