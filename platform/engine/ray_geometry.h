#pragma once

#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace dustup::engine {

// Ray casts against the collider shapes the engine knows. The world is left-handed,
// y up, z forward; these functions only do vector math, so handedness never changes a
// result, but it is why a positive rotation about y turns +z towards +x.

// The direction need not be normalised; every function normalises it first, so hit
// distances are always in world units.
struct Ray {
  glm::vec3 origin;
  glm::vec3 direction;
};

// distance is along the normalised direction; normal points out of the shape, unit length.
struct RayHitInfo {
  float distance;
  glm::vec3 point;
  glm::vec3 normal;
};

// A collider's placement in the world: its object's world position, rotation and lossy
// scale. A rotation that is not unit length is normalised; a zero one counts as none.
struct Placement {
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1};
};

// Shared rules of every cast below:
//  - a ray whose origin is inside the shape does not hit it (the camera must be able to
//    look out of a trigger volume it stands in); an origin on the surface hits at
//    distance 0 when the ray heads inwards;
//  - a zero-length direction, non-finite input or a NaN/negative maxDistance is a miss;
//  - a hit at exactly maxDistance counts; maxDistance may be infinite;
//  - a shape that is empty after scaling (zero or negative radius or size) is never hit.

// The radius is scaled by the largest absolute scale component: a sphere stays round.
std::optional<RayHitInfo> RaycastSphere(const Ray& ray, float maxDistance,
                                        const Placement& placement, glm::vec3 center,
                                        float radius);

// An oriented box: size is its full extent per local axis, scaled per axis.
std::optional<RayHitInfo> RaycastBox(const Ray& ray, float maxDistance,
                                     const Placement& placement, glm::vec3 center,
                                     glm::vec3 size);

// direction: 0 = the capsule's axis along local x, 1 = y, 2 = z (anything else is never
// hit). height is the full length including both caps. The radius is scaled by the larger
// absolute of the two non-axis scale components, the height by the axis component; the
// scaled height is never less than twice the scaled radius, so a short (or negative)
// height leaves a sphere.
std::optional<RayHitInfo> RaycastCapsule(const Ray& ray, float maxDistance,
                                         const Placement& placement, glm::vec3 center,
                                         float radius, float height, int direction);

// A one-sided plane, like a flat ground mesh: it is hit only from the side its normal
// faces. A ray starting behind it or running parallel to it misses; the normal need
// not be unit length, and a zero one is never hit.
std::optional<RayHitInfo> RaycastPlane(const Ray& ray, float maxDistance,
                                       glm::vec3 planePoint, glm::vec3 planeNormal);

}  // namespace dustup::engine
