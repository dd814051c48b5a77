/*
 * Keeps a velocity that forces change at once and Update turns into movement, so a push shows in
 * the next Update. Mass divides each push but plays no part in gravity.
 */
#include "platform/engine/rigidbody.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace dustup::engine {

void Rigidbody::AddForce(const Vector3& force) {
  if (isKinematic || mass <= 0.0f) return;
  velocity += force / mass;
}

void Rigidbody::AddExplosionForce(float force, const Vector3& position, float radius,
                                  float upwardsModifier) {
  if (isKinematic || mass <= 0.0f) return;
  // The push starts below the centre by the upwards modifier, which lifts the body.
  const Vector3 from = position - Vector3(0.0f, upwardsModifier, 0.0f);
  Vector3 away = transform().Position() - from;
  const float distance = glm::length(away);
  if (radius > 0.0f && distance > radius) return;
  // A body right at the source has no direction to normalise, so it goes up.
  away = distance > 1e-6f ? away / distance : math::kUp;
  // Force 10, radius 4, distance 1 and mass 2 add 10 * 0.75 / 2 = 3.75. A radius of zero or less
  // means no limit and no falloff.
  const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
  velocity += away * (force * falloff / mass);
}

void Rigidbody::Update() {
  if (isKinematic) return;
  const float dt = world().DeltaTime();
  if (useGravity) velocity += world().Gravity() * dt;
  // Dividing keeps the factor between 0 and 1, so strong drag slows a body but cannot reverse it.
  if (drag > 0.0f) velocity *= 1.0f / (1.0f + drag * dt);
  Vector3 p = transform().Position() + velocity * dt;
  grounded_ = p.y <= world().GroundHeight();
  if (grounded_) {
    p.y = world().GroundHeight();
    velocity = Vector3(0.0f);  // no bounce: bodies settle where they land
  }
  transform().SetPosition(p);
}

}  // namespace dustup::engine
