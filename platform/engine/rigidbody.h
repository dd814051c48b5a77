#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace dustup::engine {

// A body moved by gravity and forces unless kinematic; it comes to rest on the World's
// ground plane. Enough for a ragdoll falling over and a hat flying off.
class Rigidbody : public Component {
 public:
  bool isKinematic = false;
  bool useGravity = true;
  float mass = 1.0f;
  float drag = 0.0f;
  Vector3 velocity{0.0f};

  void AddForce(const Vector3& force);  // applied as an impulse over one frame
  void AddExplosionForce(float force, const Vector3& position, float radius, float upwardsModifier = 0.0f);
  bool IsGrounded() const { return grounded_; }
  std::string_view ClassName() const override { return "Rigidbody"; }

 protected:
  void Update() override;

 private:
  bool grounded_ = false;
};

}  // namespace dustup::engine
