/*
 * Answers ray casts for each shape by passing its dimensions and its transform's placement to the
 * ray geometry, then attaching the collider to the result. The casts do not test whether the
 * collider is enabled or its object active; that is left to the caller.
 */
#include "platform/engine/collider.h"

#include "platform/engine/game_object.h"
#include "platform/engine/ray_geometry.h"
#include "platform/engine/world.h"

namespace dustup::engine {

namespace {

// Built anew for each cast, so a moved, turned or scaled object needs no refresh.
Placement PlacementOf(const Transform& t) { return {t.Position(), t.Rotation(), t.LossyScale()}; }

std::optional<RaycastHit> ToHit(const std::optional<RayHitInfo>& info, const Collider& collider) {
  if (!info) return std::nullopt;
  // Raycast is const but a hit gives callers a mutable collider, hence the cast.
  return RaycastHit{info->point, info->normal, info->distance, const_cast<Collider*>(&collider)};
}

}  // namespace

// Needs a hit from a cast: a default-constructed one has a null collider.
GameObject& RaycastHit::gameObject() const { return collider->gameObject(); }

void Collider::Awake() { world().RegisterCollider(*this); }

void Collider::OnDestroy() { world().UnregisterCollider(*this); }

std::optional<RaycastHit> BoxCollider::Raycast(const Vector3& origin, const Vector3& direction,
                                               float maxDistance) const {
  return ToHit(RaycastBox({origin, direction}, maxDistance, PlacementOf(transform()), center, size), *this);
}

std::optional<RaycastHit> SphereCollider::Raycast(const Vector3& origin, const Vector3& direction,
                                                  float maxDistance) const {
  return ToHit(RaycastSphere({origin, direction}, maxDistance, PlacementOf(transform()), center, radius),
               *this);
}

// The ray's direction is called dir here because direction is the capsule's axis, passed on below.
std::optional<RaycastHit> CapsuleCollider::Raycast(const Vector3& origin, const Vector3& dir,
                                                   float maxDistance) const {
  return ToHit(RaycastCapsule({origin, dir}, maxDistance, PlacementOf(transform()), center, radius,
                              height, direction),
               *this);
}

}  // namespace dustup::engine
