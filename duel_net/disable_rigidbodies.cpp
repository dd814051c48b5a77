/*
 * Keeps the animator and the model's rigidbodies in opposite roles: enabling the component gives
 * the body to the animator, and EnableRagdoll hands it to physics.
 */
#include "duel_net/disable_rigidbodies.h"

#include <vector>

#include "platform/engine/rigidbody.h"
#include "platform/engine/world.h"

namespace dustup {

void DisableRigidbodies::Start() {
  if (CharacterAnimator && world().ActiveSceneName().find("Lobby") != std::string::npos) {
    CharacterAnimator->defaultClip = MenuAnimationController;
  }
}

void DisableRigidbodies::OnEnable() {
  if (CharacterAnimator) CharacterAnimator->SetEnabled(true);
  SetBodiesKinematic(true);
}

void DisableRigidbodies::EnableRagdoll() {
  // Switched off first, since a running animator would keep posing the bones that physics should
  // now move.
  if (CharacterAnimator) CharacterAnimator->SetEnabled(false);
  SetBodiesKinematic(false);
}

void DisableRigidbodies::SetBodiesKinematic(bool kinematic) {
  std::vector<engine::Rigidbody*> bodies;
  gameObject().GetComponentsInChildren<engine::Rigidbody>(bodies, true);
  for (engine::Rigidbody* body : bodies) body->isKinematic = kinematic;
}

}  // namespace dustup
