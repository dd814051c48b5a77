/*
 * Defines what a ray cast returns and the shapes it can meet. A shape adds its dimensions to the
 * shared centre and supplies its own Raycast, while the base class handles registration with the
 * World.
 */
#pragma once

#include <optional>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace dustup::engine {

class Collider;
class GameObject;

struct RaycastHit {
  Vector3 point{0.0f};
  Vector3 normal{0.0f};
  float distance = 0.0f;
  // Not owned: a hit kept for later must not be used after the collider is gone.
  Collider* collider = nullptr;
  GameObject& gameObject() const;
};

// A shape that ray casts can hit. Registered with its World while it exists; only
// enabled colliders on active objects are hit.
class Collider : public Component {
 public:
  // Handed to the geometry beside the transform's placement, so changing it shifts the shape
  // without moving the object.
  Vector3 center{0.0f};

  // Tests this one shape and returns an empty optional on a miss, so check the result before
  // reading it.
  virtual std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                            float maxDistance) const = 0;
  std::string_view ClassName() const override { return "Collider"; }

 protected:
  // A subclass that overrides Awake or OnDestroy must call these versions too, or it is never
  // registered, or stays registered after its end.
  void Awake() override;
  void OnDestroy() override;
};

class BoxCollider : public Collider {
 public:
  Vector3 size{1.0f};
  std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                    float maxDistance) const override;
  std::string_view ClassName() const override { return "BoxCollider"; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                    float maxDistance) const override;
  std::string_view ClassName() const override { return "SphereCollider"; }
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // axis: 0 x, 1 y, 2 z
  std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& dir,
                                    float maxDistance) const override;
  std::string_view ClassName() const override { return "CapsuleCollider"; }
};

}  // namespace dustup::engine
