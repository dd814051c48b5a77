#pragma once

#include <string>

#include "platform/engine/animator.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace dustup {

// On each character model: the gun's holster and hand points, and the switch between
// an animated body and a ragdoll.
class DisableRigidbodies : public engine::Component {
 public:
  engine::Ref<engine::GameObject> WeaponHolster, WeaponHand;
  engine::Ref<engine::Animator> CharacterAnimator;
  std::string MenuAnimationController;

  void EnableRagdoll();
  std::string_view ClassName() const override { return "DisableRigidbodies"; }

 protected:
  void Start() override;
  void OnEnable() override;

 private:
  void SetBodiesKinematic(bool kinematic);
};

}  // namespace dustup
