#include "platform/engine/ray_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dustup::engine {
namespace {

// Below this a local direction component counts as parallel to a slab; dividing by it
// would only produce huge or infinite entry distances that poison the interval.
constexpr float kParallelEpsilon = 1e-9f;

struct LocalHit {
  float distance;
  glm::vec3 normal;
};

bool Finite(float v) { return std::isfinite(v); }
bool Finite(glm::vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const glm::quat& q) { return Finite(q.w) && Finite(q.x) && Finite(q.y) && Finite(q.z); }

float MaxAbs(glm::vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Brings the direction to unit length without squaring raw components first, so very
// short or very long directions neither underflow to zero nor overflow to infinity.
std::optional<glm::vec3> UnitDirection(glm::vec3 direction) {
  if (!Finite(direction)) return std::nullopt;
  const float largest = MaxAbs(direction);
  if (!(largest > 0.0f)) return std::nullopt;
  return glm::normalize(direction / largest);
}

// The checks every cast starts with; on success yields the unit direction.
std::optional<glm::vec3> ValidRay(const Ray& ray, float maxDistance) {
  if (!Finite(ray.origin)) return std::nullopt;
  if (!(maxDistance >= 0.0f)) return std::nullopt;  // also rejects NaN
  return UnitDirection(ray.direction);
}

bool ValidPlacement(const Placement& placement) {
  return Finite(placement.position) && Finite(placement.rotation) && Finite(placement.scale);
}

// A collider's rigid frame in the world: its centre there and its rotation. Scale has
// already been folded into the shape's own dimensions by the caller.
struct Frame {
  glm::vec3 center;
  glm::quat rotation;
};

Frame MakeFrame(const Placement& placement, glm::vec3 localCenter) {
  const glm::quat rotation = glm::normalize(placement.rotation);
  return {placement.position + rotation * (placement.scale * localCenter), rotation};
}

// True when the ray surely passes a sphere of this radius by: what lies inside cannot be
// hit. The margin is far above float rounding, so a shape the exact test would hit is
// never left out; most of a scene's colliders are far off the ray and skip that test.
bool PassesBy(glm::vec3 origin, glm::vec3 unitDir, glm::vec3 center, float radius) {
  const glm::vec3 toCenter = center - origin;
  const float along = glm::dot(toCenter, unitDir);
  const float bound = radius * 1.001f + 1e-4f;
  if (along < -bound) return true;  // behind the origin, heading away
  const glm::vec3 offRay = toCenter - along * unitDir;
  return glm::dot(offRay, offRay) > bound * bound;
}

// First point where a ray from outside enters the sphere. An origin inside (or on the
// surface heading out) gives nothing, matching how the engine ignores colliders that
// surround the caster.
std::optional<LocalHit> EnterSphere(glm::vec3 origin, glm::vec3 unitDir, glm::vec3 center,
                                    float radius) {
  const glm::vec3 toOrigin = origin - center;
  const float along = glm::dot(toOrigin, unitDir);
  const float outside = glm::dot(toOrigin, toOrigin) - radius * radius;
  if (outside < 0.0f) return std::nullopt;
  if (along > 0.0f) return std::nullopt;
  // Half-chord from the closest approach rather than the textbook discriminant: the
  // latter cancels catastrophically for rays that pass far from the sphere's centre.
  const glm::vec3 closest = toOrigin - along * unitDir;
  const float halfChordSq = radius * radius - glm::dot(closest, closest);
  if (halfChordSq < 0.0f) return std::nullopt;
  const float distance = std::max(-along - std::sqrt(halfChordSq), 0.0f);
  const glm::vec3 normal = glm::normalize(toOrigin + distance * unitDir);
  return LocalHit{distance, normal};
}

std::optional<RayHitInfo> Finish(const Ray& ray, glm::vec3 unitDir, float maxDistance,
                                 float distance, glm::vec3 worldNormal) {
  if (distance > maxDistance) return std::nullopt;
  return RayHitInfo{distance, ray.origin + distance * unitDir, worldNormal};
}

}  // namespace

std::optional<RayHitInfo> RaycastSphere(const Ray& ray, float maxDistance,
                                        const Placement& placement, glm::vec3 center,
                                        float radius) {
  const auto dir = ValidRay(ray, maxDistance);
  if (!dir || !ValidPlacement(placement) || !Finite(center) || !Finite(radius)) return std::nullopt;
  const float scaledRadius = radius * MaxAbs(placement.scale);
  if (!(scaledRadius > 0.0f) || !Finite(scaledRadius)) return std::nullopt;
  const Frame frame = MakeFrame(placement, center);
  const auto hit = EnterSphere(ray.origin, *dir, frame.center, scaledRadius);
  if (!hit) return std::nullopt;
  return Finish(ray, *dir, maxDistance, hit->distance, hit->normal);
}

std::optional<RayHitInfo> RaycastBox(const Ray& ray, float maxDistance,
                                     const Placement& placement, glm::vec3 center,
                                     glm::vec3 size) {
  const auto dir = ValidRay(ray, maxDistance);
  if (!dir || !ValidPlacement(placement) || !Finite(center) || !Finite(size)) return std::nullopt;
  // A mirrored axis still spans the same slab, so only the magnitude of the scale matters.
  const glm::vec3 halfExtent = 0.5f * size * glm::abs(placement.scale);
  if (!(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f)) return std::nullopt;
  if (!(halfExtent.x > 0.0f && halfExtent.y > 0.0f && halfExtent.z > 0.0f)) return std::nullopt;
  if (!Finite(halfExtent)) return std::nullopt;

  const Frame frame = MakeFrame(placement, center);
  if (PassesBy(ray.origin, *dir, frame.center, glm::length(halfExtent))) return std::nullopt;
  const glm::quat toLocal = glm::conjugate(frame.rotation);
  const glm::vec3 origin = toLocal * (ray.origin - frame.center);
  const glm::vec3 localDir = toLocal * *dir;

  float enter = -std::numeric_limits<float>::infinity();
  float leave = std::numeric_limits<float>::infinity();
  int enterAxis = -1;
  for (int axis = 0; axis < 3; ++axis) {
    const float o = origin[axis];
    const float d = localDir[axis];
    const float e = halfExtent[axis];
    if (std::fabs(d) < kParallelEpsilon) {
      if (o < -e || o > e) return std::nullopt;
      continue;
    }
    float slabEnter = (-e - o) / d;
    float slabLeave = (e - o) / d;
    if (slabEnter > slabLeave) std::swap(slabEnter, slabLeave);
    if (slabEnter > enter) {
      enter = slabEnter;
      enterAxis = axis;
    }
    leave = std::min(leave, slabLeave);
    if (enter > leave) return std::nullopt;
  }
  // enter < 0 means the origin is already between every pair of slabs: inside the box.
  if (enterAxis < 0 || enter < 0.0f || leave < enter) return std::nullopt;

  glm::vec3 localNormal{0.0f};
  localNormal[enterAxis] = localDir[enterAxis] > 0.0f ? -1.0f : 1.0f;
  return Finish(ray, *dir, maxDistance, enter, glm::normalize(frame.rotation * localNormal));
}

std::optional<RayHitInfo> RaycastCapsule(const Ray& ray, float maxDistance,
                                         const Placement& placement, glm::vec3 center,
                                         float radius, float height, int direction) {
  const auto dir = ValidRay(ray, maxDistance);
  if (!dir || !ValidPlacement(placement) || !Finite(center) || !Finite(radius) || !Finite(height))
    return std::nullopt;
  if (direction < 0 || direction > 2) return std::nullopt;
  const int axis = direction;
  const int side1 = (axis + 1) % 3;
  const int side2 = (axis + 2) % 3;

  const glm::vec3 scale = glm::abs(placement.scale);
  const float scaledRadius = radius * std::max(scale[side1], scale[side2]);
  if (!(scaledRadius > 0.0f) || !Finite(scaledRadius)) return std::nullopt;
  const float scaledHeight = std::max(height * scale[axis], 2.0f * scaledRadius);
  if (!Finite(scaledHeight)) return std::nullopt;
  // Half the length of the segment between the two cap centres.
  const float halfSegment = 0.5f * scaledHeight - scaledRadius;

  const Frame frame = MakeFrame(placement, center);
  if (PassesBy(ray.origin, *dir, frame.center, 0.5f * scaledHeight)) return std::nullopt;
  const glm::quat toLocal = glm::conjugate(frame.rotation);
  const glm::vec3 origin = toLocal * (ray.origin - frame.center);
  const glm::vec3 localDir = toLocal * *dir;

  glm::vec3 capTop{0.0f};
  capTop[axis] = halfSegment;
  const glm::vec3 capBottom = -capTop;

  // Inside means closer to the core segment than the radius.
  glm::vec3 nearestOnSegment{0.0f};
  nearestOnSegment[axis] = std::clamp(origin[axis], -halfSegment, halfSegment);
  const glm::vec3 fromSegment = origin - nearestOnSegment;
  if (glm::dot(fromSegment, fromSegment) < scaledRadius * scaledRadius) return std::nullopt;

  // The capsule is the union of its side tube and two cap spheres; from outside, the first
  // entry into the union is the earliest entry into any piece. A tube entry beyond the
  // segment's ends is not on the capsule, and an entry through the tube's flat end is
  // always preceded by the cap sphere around it, so neither needs its own case.
  std::optional<LocalHit> best;
  auto consider = [&best](const std::optional<LocalHit>& candidate) {
    if (candidate && (!best || candidate->distance < best->distance)) best = candidate;
  };
  consider(EnterSphere(origin, localDir, capTop, scaledRadius));
  consider(EnterSphere(origin, localDir, capBottom, scaledRadius));

  // Tube: the ray's motion across the axis, as a 2D circle problem.
  const glm::vec2 across{origin[side1], origin[side2]};
  const glm::vec2 acrossDir{localDir[side1], localDir[side2]};
  const float a = glm::dot(acrossDir, acrossDir);
  if (a > kParallelEpsilon * kParallelEpsilon) {
    const float b = glm::dot(across, acrossDir);
    const float c = glm::dot(across, across) - scaledRadius * scaledRadius;
    if (c >= 0.0f && b <= 0.0f) {
      // Same closest-approach form as the sphere, for the same precision reason.
      const glm::vec2 closest = across - (b / a) * acrossDir;
      const float halfChordSq = scaledRadius * scaledRadius - glm::dot(closest, closest);
      if (halfChordSq >= 0.0f) {
        const float t = std::max((-b - std::sqrt(halfChordSq * a)) / a, 0.0f);
        const float alongAxis = origin[axis] + t * localDir[axis];
        if (alongAxis >= -halfSegment && alongAxis <= halfSegment) {
          glm::vec3 radial = origin + t * localDir;
          radial[axis] = 0.0f;
          consider(LocalHit{t, glm::normalize(radial)});
        }
      }
    }
  }

  if (!best) return std::nullopt;
  return Finish(ray, *dir, maxDistance, best->distance,
                glm::normalize(frame.rotation * best->normal));
}

std::optional<RayHitInfo> RaycastPlane(const Ray& ray, float maxDistance, glm::vec3 planePoint,
                                       glm::vec3 planeNormal) {
  const auto dir = ValidRay(ray, maxDistance);
  if (!dir || !Finite(planePoint)) return std::nullopt;
  const auto normal = UnitDirection(planeNormal);
  if (!normal) return std::nullopt;
  const float height = glm::dot(ray.origin - planePoint, *normal);
  if (height < 0.0f) return std::nullopt;  // behind the plane's only face
  const float approach = glm::dot(*dir, *normal);
  if (!(approach < -kParallelEpsilon)) return std::nullopt;
  const float distance = height / -approach;
  if (!Finite(distance)) return std::nullopt;
  return Finish(ray, *dir, maxDistance, distance, *normal);
}

}  // namespace dustup::engine
