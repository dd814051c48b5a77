/*
 * Checks the ray casts against spheres, boxes, capsules and planes in two ways. Tables give rays
 * with hand-computed distances, points and normals, or an empty result for a miss, and one shared
 * checker compares them and also tests that the hit agrees with its own ray. A sweep then fires
 * rays from many directions at three posed shapes and judges the hits with separately written
 * signed distance functions. Those functions, the poses and the small cast wrappers describe the
 * same shapes, so their numbers have to be changed together.
 */
#include "platform/engine/ray_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace dustup::engine {
namespace {

// Absolute, not relative. At the largest expected distance, 4999, neighbouring floats are about
// 0.0005 apart, so there this tolerance accepts nothing but the exact value.
constexpr float kTolerance = 1e-4f;
const float kRoot2 = std::sqrt(2.0f);
const float kHalfRoot2 = 0.5f * std::sqrt(2.0f);
const float kInfinity = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Positive angles turn counter-clockwise seen from the tip of the axis. At 90 degrees, AboutX
// takes +y to +z, AboutY takes +x to -z and +z to +x, and AboutZ takes +y to -x; the expected
// values in the rotated cases follow from these.
glm::quat AboutX(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0)); }
glm::quat AboutY(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }
glm::quat AboutZ(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

// A hit in world space, with the distance in world units whatever the length of the ray's
// direction. A case that must miss holds an empty optional instead.
struct Expected {
  float distance;
  glm::vec3 point;
  glm::vec3 normal;
};

std::string Show(glm::vec3 v) {
  return '(' + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ')';
}

void ExpectVecNear(glm::vec3 actual, glm::vec3 expected, const char* what) {
  SCOPED_TRACE(std::string(what) + ": got " + Show(actual) + ", want " + Show(expected));
  EXPECT_NEAR(actual.x, expected.x, kTolerance);
  EXPECT_NEAR(actual.y, expected.y, kTolerance);
  EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Besides the case's own numbers, every hit must be self-consistent: the point lies on
// the ray at the reported distance and the normal is unit length.
void ExpectResult(const std::optional<RayHitInfo>& hit, const std::optional<Expected>& want,
                  const Ray& ray) {
  if (!want) {
    // The streamed text is evaluated only when the expectation fails, which is when `hit` holds a
    // value, so the dereference is valid.
    EXPECT_FALSE(hit.has_value()) << "unexpected hit at distance " << hit->distance;
    return;
  }
  // The return from a failed ASSERT leaves this function, not the calling test, so the loop over a
  // table goes on to its next case. It also keeps the checks below from reading an empty optional.
  ASSERT_TRUE(hit.has_value()) << "expected a hit at distance " << want->distance;
  EXPECT_NEAR(hit->distance, want->distance, kTolerance);
  ExpectVecNear(hit->point, want->point, "point");
  ExpectVecNear(hit->normal, want->normal, "normal");
  EXPECT_NEAR(glm::length(hit->normal), 1.0f, kTolerance);
  ExpectVecNear(hit->point, ray.origin + hit->distance * glm::normalize(ray.direction),
                "point on ray");
}

// ---------------------------------------------------------------------------- sphere

struct SphereCase {
  const char* name;
  Ray ray;
  float maxDistance;
  // Written as position, rotation, scale. The quaternion lists w first, so {1, 0, 0, 0} means no
  // turn.
  Placement placement;
  glm::vec3 center;
  float radius;
  std::optional<Expected> want;
};

// The radius grows with the scale component of largest magnitude: (1, 3, 0.5) turns radius 1 into
// 3, so a ray from x = -10 hits after 7. Touching counts, so a tangent ray hits, and so does one
// starting on the surface and heading in, at distance 0. A start inside the sphere is a miss, not
// a hit on the far wall. Degenerate input such as a zero direction, a radius of zero or less, or a
// NaN also gives a miss.
TEST(RaycastSphereTest, Table) {
  const Placement none{};
  // An off-centre ray at y = 0.6 meets the unit sphere at z = -sqrt(1 - 0.36) = -0.8, so from z =
  // -5 it travels 4.2. The oblique ray starts 5 * sqrt(2) from the centre and aims at it, so it
  // stops one radius earlier. A NaN limit makes comparisons false, so a check that merely rejected
  // distances above the limit would let that case through.
  const std::vector<SphereCase> cases = {
      {"head-on along +z", {{0, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, 1,
       Expected{4, {0, 0, -1}, {0, 0, -1}}},
      {"long direction is normalised", {{0, 0, -5}, {0, 0, 10}}, 100, none, {0, 0, 0}, 1,
       Expected{4, {0, 0, -1}, {0, 0, -1}}},
      {"head-on along -x", {{5, 0, 0}, {-1, 0, 0}}, 100, none, {0, 0, 0}, 1,
       Expected{4, {1, 0, 0}, {1, 0, 0}}},
      {"off-centre hit has a slanted normal", {{0, 0.6f, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, 1,
       Expected{4.2f, {0, 0.6f, -0.8f}, {0, 0.6f, -0.8f}}},
      {"oblique ray", {{-5, -5, 0}, {1, 1, 0}}, 100, none, {0, 0, 0}, 1,
       Expected{5 * kRoot2 - 1, {-kHalfRoot2, -kHalfRoot2, 0}, {-kHalfRoot2, -kHalfRoot2, 0}}},
      {"position and local centre add up", {{1, 3, -2}, {0, 0, 1}}, 100,
       Placement{{1, 2, 3}, {1, 0, 0, 0}, {1, 1, 1}}, {0, 1, 0}, 0.5f,
       Expected{4.5f, {1, 3, 2.5f}, {0, 0, -1}}},
      // Scale 2 doubles both the centre offset and the radius; 90 degrees about y turns
      // local +x into world -z.
      {"scaled and rotated centre, from the front", {{0, 0, -10}, {0, 0, 1}}, 100,
       Placement{{0, 0, 0}, AboutY(90), {2, 2, 2}}, {1, 0, 0}, 1,
       Expected{6, {0, 0, -4}, {0, 0, -1}}},
      {"scaled and rotated centre, from the side", {{5, 0, -2}, {-1, 0, 0}}, 100,
       Placement{{0, 0, 0}, AboutY(90), {2, 2, 2}}, {1, 0, 0}, 1,
       Expected{3, {2, 0, -2}, {1, 0, 0}}},
      {"non-uniform scale takes the largest component", {{-10, 0, 0}, {1, 0, 0}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {1, 3, 0.5f}}, {0, 0, 0}, 1,
       Expected{7, {-3, 0, 0}, {-1, 0, 0}}},
      {"negative scale counts by magnitude", {{-10, 0, 0}, {1, 0, 0}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {-2, 1, 1}}, {0, 0, 0}, 1,
       Expected{8, {-2, 0, 0}, {-1, 0, 0}}},
      {"tangent ray touches the rim", {{1, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, 1,
       Expected{5, {1, 0, 0}, {1, 0, 0}}},
      {"just inside the rim still hits", {{0.999f, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, 1,
       Expected{5 - std::sqrt(1 - 0.999f * 0.999f),
                {0.999f, 0, -std::sqrt(1 - 0.999f * 0.999f)},
                {0.999f, 0, -std::sqrt(1 - 0.999f * 0.999f)}}},
      {"beside the sphere", {{1.01f, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, 1, std::nullopt},
      {"sphere behind the origin", {{0, 0, 5}, {0, 0, 1}}, 100, none, {0, 0, 0}, 1, std::nullopt},
      {"origin at the centre", {{0, 0, 0}, {0, 0, 1}}, 100, none, {0, 0, 0}, 1, std::nullopt},
      {"origin just inside the surface", {{0, 0, -0.99f}, {0, 0, 1}}, 100, none, {0, 0, 0}, 1,
       std::nullopt},
      {"inside only because of the scale", {{0, 0, -1.5f}, {0, 0, 1}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {2, 2, 2}}, {0, 0, 0}, 1, std::nullopt},
      {"on the surface heading in", {{0, 0, -1}, {0, 0, 1}}, 100, none, {0, 0, 0}, 1,
       Expected{0, {0, 0, -1}, {0, 0, -1}}},
      {"on the surface heading out", {{0, 0, -1}, {0, 0, -1}}, 100, none, {0, 0, 0}, 1,
       std::nullopt},
      {"max distance just short", {{0, 0, -5}, {0, 0, 1}}, 3.99f, none, {0, 0, 0}, 1, std::nullopt},
      {"max distance exactly at the hit", {{0, 0, -5}, {0, 0, 1}}, 4, none, {0, 0, 0}, 1,
       Expected{4, {0, 0, -1}, {0, 0, -1}}},
      {"infinite max distance", {{0, 0, -5000}, {0, 0, 1}}, kInfinity, none, {0, 0, 0}, 1,
       Expected{4999, {0, 0, -1}, {0, 0, -1}}},
      {"negative max distance", {{0, 0, -5}, {0, 0, 1}}, -1, none, {0, 0, 0}, 1, std::nullopt},
      {"NaN max distance", {{0, 0, -5}, {0, 0, 1}}, kNaN, none, {0, 0, 0}, 1, std::nullopt},
      {"zero direction", {{0, 0, -5}, {0, 0, 0}}, 100, none, {0, 0, 0}, 1, std::nullopt},
      {"zero radius", {{0, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, 0, std::nullopt},
      {"negative radius", {{0, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, -1, std::nullopt},
      {"zero scale", {{0, 0, -5}, {0, 0, 1}}, 100, Placement{{0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0}},
       {0, 0, 0}, 1, std::nullopt},
      {"NaN origin", {{kNaN, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectResult(RaycastSphere(c.ray, c.maxDistance, c.placement, c.center, c.radius), c.want,
                 c.ray);
  }
}

// ------------------------------------------------------------------------------- box

struct BoxCase {
  const char* name;
  Ray ray;
  float maxDistance;
  Placement placement;
  glm::vec3 center;
  // Full edge lengths before scaling, not half extents. Each must be above zero, as a flat or
  // negative box is expected to miss.
  glm::vec3 size;
  std::optional<Expected> want;
};

TEST(RaycastBoxTest, Table) {
  const Placement none{};
  // Turned by 45 degrees, the 2 by 2 by 2 cube has an edge pointing along each of x and z. Its
  // front corner faces satisfy |x| + |z| = sqrt(2), so at z = 0.3 the ray along x enters at x =
  // 0.3 - sqrt(2).
  const Placement turned45{{0, 0, 0}, AboutY(45), {1, 1, 1}};
  const glm::vec3 cube{2, 2, 2};
  // Scale acts per axis before rotation: size (2, 4, 6) with scale (1, 0.5, 2) reaches 6 along z,
  // so a ray from z = -10 hits after 4. A negative scale moves a centre at 2 to -2 but keeps the
  // width, so the near face is at -3. Boundaries are inclusive. The oblique ray reaches the top
  // face at (0, 1, 1) just as it leaves through z = 1, and that single point still counts, with
  // the normal of the face entered last.
  const std::vector<BoxCase> cases = {
      {"front face", {{0, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, cube,
       Expected{4, {0, 0, -1}, {0, 0, -1}}},
      {"right face", {{5, 0.5f, 0.5f}, {-1, 0, 0}}, 100, none, {0, 0, 0}, cube,
       Expected{4, {1, 0.5f, 0.5f}, {1, 0, 0}}},
      {"bottom face, unnormalised direction", {{0.2f, -5, 0}, {0, 3, 0}}, 100, none, {0, 0, 0},
       cube, Expected{4, {0.2f, -1, 0}, {0, -1, 0}}},
      {"oblique ray enters through the top", {{0, 3, -1}, {0, -1, 1}}, 100, none, {0, 0, 0}, cube,
       Expected{2 * kRoot2, {0, 1, 1}, {0, 1, 0}}},
      {"size and scale multiply per axis, along z", {{0, 0, -10}, {0, 0, 1}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {1, 0.5f, 2}}, {0, 0, 0}, {2, 4, 6},
       Expected{4, {0, 0, -6}, {0, 0, -1}}},
      {"size and scale multiply per axis, along y", {{0, 5, 0}, {0, -1, 0}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {1, 0.5f, 2}}, {0, 0, 0}, {2, 4, 6},
       Expected{4, {0, 1, 0}, {0, 1, 0}}},
      {"negative scale mirrors the centre, not the extent", {{-10, 0, 0}, {1, 0, 0}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {-1, 1, 1}}, {2, 0, 0}, cube,
       Expected{7, {-3, 0, 0}, {-1, 0, 0}}},
      {"local centre offset follows the rotation", {{-5, 0, 0}, {1, 0, 0}}, 100,
       Placement{{0, 0, 0}, AboutY(90), {1, 1, 1}}, {0, 0, 1}, {1, 1, 1},
       Expected{5.5f, {0.5f, 0, 0}, {-1, 0, 0}}},
      // The tall local y axis is laid along world z by 90 degrees about x: a world-space
      // slab test would get these distances wrong.
      {"rotated tall box, along its length", {{0, 0, -5}, {0, 0, 1}}, 100,
       Placement{{0, 0, 0}, AboutX(90), {1, 1, 1}}, {0, 0, 0}, {2, 4, 2},
       Expected{3, {0, 0, -2}, {0, 0, -1}}},
      {"rotated tall box, across it", {{0, 5, 0}, {0, -1, 0}}, 100,
       Placement{{0, 0, 0}, AboutX(90), {1, 1, 1}}, {0, 0, 0}, {2, 4, 2},
       Expected{4, {0, 1, 0}, {0, 1, 0}}},
      // Local x is stretched to 2 and then turned onto world -z: centre (0, 0, -2), reaching
      // one unit either way along z.
      {"centre offset is stretched before it is turned", {{0, 0, -10}, {0, 0, 1}}, 100,
       Placement{{0, 0, 0}, AboutY(90), {2, 1, 1}}, {1, 0, 0}, {1, 1, 1},
       Expected{7, {0, 0, -3}, {0, 0, -1}}},
      {"scale is applied before the rotation", {{0, 0, -5}, {0, 0, 1}}, 100,
       Placement{{0, 0, 0}, AboutX(90), {1, 2, 1}}, {0, 0, 0}, cube,
       Expected{3, {0, 0, -2}, {0, 0, -1}}},
      // 45 degrees about y: the faces turn diagonal and the box reaches sqrt(2) out along x
      // and z.
      {"unturned box, ray along x", {{-5, 0, 0.3f}, {1, 0, 0}}, 100, none, {0, 0, 0}, cube,
       Expected{4, {-1, 0, 0.3f}, {-1, 0, 0}}},
      {"turned box, ray along x", {{-5, 0, 0.3f}, {1, 0, 0}}, 100, turned45, {0, 0, 0}, cube,
       Expected{5.3f - kRoot2, {0.3f - kRoot2, 0, 0.3f}, {-kHalfRoot2, 0, kHalfRoot2}}},
      {"turned box, ray along the diagonal to a face centre", {{-5, 0, -5}, {1, 0, 1}}, 100,
       turned45, {0, 0, 0}, cube,
       Expected{5 * kRoot2 - 1, {-kHalfRoot2, 0, -kHalfRoot2}, {-kHalfRoot2, 0, -kHalfRoot2}}},
      {"turned box reaches past the unturned width", {{1.2f, 0, -5}, {0, 0, 1}}, 100, turned45,
       {0, 0, 0}, cube,
       Expected{6.2f - kRoot2, {1.2f, 0, 1.2f - kRoot2}, {kHalfRoot2, 0, -kHalfRoot2}}},
      {"same ray beside the unturned box", {{1.2f, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, cube,
       std::nullopt},
      {"beside the box", {{1.01f, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, cube, std::nullopt},
      {"grazing along a face hits the front edge", {{1, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0},
       cube, Expected{4, {1, 0, -1}, {0, 0, -1}}},
      {"box behind the origin", {{0, 0, 5}, {0, 0, 1}}, 100, none, {0, 0, 0}, cube, std::nullopt},
      {"origin at the centre", {{0, 0, 0}, {0, 0, 1}}, 100, none, {0, 0, 0}, cube, std::nullopt},
      {"origin inside near a face", {{0.9f, 0.9f, -0.9f}, {0, 0, -1}}, 100, none, {0, 0, 0}, cube,
       std::nullopt},
      {"origin inside the turned box only", {{0, 0, -1.3f}, {0, 0, 1}}, 100, turned45, {0, 0, 0},
       cube, std::nullopt},
      {"on the face heading in", {{0, 0, -1}, {0, 0, 1}}, 100, none, {0, 0, 0}, cube,
       Expected{0, {0, 0, -1}, {0, 0, -1}}},
      {"max distance just short", {{0, 0, -5}, {0, 0, 1}}, 3.99f, none, {0, 0, 0}, cube,
       std::nullopt},
      {"max distance exactly at the hit", {{0, 0, -5}, {0, 0, 1}}, 4, none, {0, 0, 0}, cube,
       Expected{4, {0, 0, -1}, {0, 0, -1}}},
      {"zero direction", {{0, 0, -5}, {0, 0, 0}}, 100, none, {0, 0, 0}, cube, std::nullopt},
      {"zero size component", {{0, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, {2, 0, 2},
       std::nullopt},
      {"negative size component", {{0, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, {2, 2, -2},
       std::nullopt},
      {"zero scale component", {{0, 0, -5}, {0, 0, 1}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0}}, {0, 0, 0}, cube, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectResult(RaycastBox(c.ray, c.maxDistance, c.placement, c.center, c.size), c.want, c.ray);
  }
}

// --------------------------------------------------------------------------- capsule

struct CapsuleCase {
  const char* name;
  Ray ray;
  float maxDistance;
  Placement placement;
  glm::vec3 center;
  float radius;
  // Measured from tip to tip, caps included. When the scaled height is less than the diameter, the
  // caps merge and a sphere of the scaled radius remains.
  float height;
  // Picks the local axis: 0 for x, 1 for y, 2 for z. Other values are expected to miss.
  int direction;
  std::optional<Expected> want;
};

// At y = 0.8 a ray is 0.3 above the upper cap centre, so the surface lies at x = -sqrt(0.25 -
// 0.09) = -0.4. From x = -5 that is 4.6 away, with normal (-0.4, 0.3) / 0.5 = (-0.8, 0.6). A
// caster that treated the tube as running the full height would report 4.5 here.
TEST(RaycastCapsuleTest, Table) {
  // The scale along the axis stretches the height, while the larger of the other two widens the
  // radius. The local centre is scaled too: position y = 1 plus centre 1 times scale 2 puts it at
  // y = 3, where the capsule covers y from 2 to 4. That is why the ray at y = 0 misses and the one
  // at y = 3 hits.
  const Placement none{};
  // Most cases use radius 0.5 and height 2 upright: cap centres at y = +-0.5.
  const std::vector<CapsuleCase> cases = {
      {"side of the tube", {{-5, 0, 0}, {1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       Expected{4.5f, {-0.5f, 0, 0}, {-1, 0, 0}}},
      {"side of the tube near its top end", {{-5, 0.45f, 0}, {1, 0, 0}}, 100, none, {0, 0, 0},
       0.5f, 2, 1, Expected{4.5f, {-0.5f, 0.45f, 0}, {-1, 0, 0}}},
      {"top cap from above", {{0, 5, 0}, {0, -1, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       Expected{4, {0, 1, 0}, {0, 1, 0}}},
      {"bottom cap from below", {{0, -5, 0}, {0, 1, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       Expected{4, {0, -1, 0}, {0, -1, 0}}},
      // Level with y = 0.8 the surface is the cap's curve, not the tube's wall.
      {"top cap from the side", {{-5, 0.8f, 0}, {1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       Expected{4.6f, {-0.4f, 0.8f, 0}, {-0.8f, 0.6f, 0}}},
      {"bottom cap from the side", {{-5, -0.8f, 0}, {1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       Expected{4.6f, {-0.4f, -0.8f, 0}, {-0.8f, -0.6f, 0}}},
      {"parallel to the axis, off-centre onto the cap", {{0.3f, 5, 0}, {0, -1, 0}}, 100, none,
       {0, 0, 0}, 0.5f, 2, 1, Expected{4.1f, {0.3f, 0.9f, 0}, {0.6f, 0.8f, 0}}},
      {"parallel to the axis, outside the radius", {{0.6f, 5, 0}, {0, -1, 0}}, 100, none,
       {0, 0, 0}, 0.5f, 2, 1, std::nullopt},
      {"oblique ray onto the tube", {{-3.5f, 3, 0}, {1, -1, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       Expected{3 * kRoot2, {-0.5f, 0, 0}, {-1, 0, 0}}},
      {"axis along x, across it", {{0, 5, 0}, {0, -1, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 0,
       Expected{4.5f, {0, 0.5f, 0}, {0, 1, 0}}},
      {"axis along x, onto its tip", {{5, 0, 0}, {-1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 0,
       Expected{4, {1, 0, 0}, {1, 0, 0}}},
      {"axis along z, onto its tip", {{0, 0, -5}, {0, 0, 1}}, 100, none, {0, 0, 0}, 0.5f, 2, 2,
       Expected{4, {0, 0, -1}, {0, 0, -1}}},
      {"axis along z, across it", {{5, 0, 0.8f}, {-1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 2,
       Expected{4.6f, {0.4f, 0, 0.8f}, {0.8f, 0, 0.6f}}},
      // Scale (2, 3, 1) upright: radius 0.5 * max(2, 1) = 1, height 2 * 3 = 6.
      {"scaled height reaches the tip", {{0, 10, 0}, {0, -1, 0}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {2, 3, 1}}, {0, 0, 0}, 0.5f, 2, 1,
       Expected{7, {0, 3, 0}, {0, 1, 0}}},
      {"scaled tube side high up", {{-5, 1.9f, 0}, {1, 0, 0}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {2, 3, 1}}, {0, 0, 0}, 0.5f, 2, 1,
       Expected{4, {-1, 1.9f, 0}, {-1, 0, 0}}},
      {"radius follows the larger side scale on both sides", {{0, 0, -5}, {0, 0, 1}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {2, 3, 1}}, {0, 0, 0}, 0.5f, 2, 1,
       Expected{4, {0, 0, -1}, {0, 0, -1}}},
      {"axis scale does not widen the radius", {{-5, 0, 0}, {1, 0, 0}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {1, 10, 1}}, {0, 0, 0}, 0.5f, 2, 1,
       Expected{4.5f, {-0.5f, 0, 0}, {-1, 0, 0}}},
      {"short height becomes a sphere", {{0, 5, 0}, {0, -1, 0}}, 100, none, {0, 0, 0}, 1, 0.5f, 1,
       Expected{4, {0, 1, 0}, {0, 1, 0}}},
      {"squashed height becomes a sphere", {{0, 5, 0}, {0, -1, 0}}, 100,
       Placement{{0, 0, 0}, {1, 0, 0, 0}, {1, 0.1f, 1}}, {0, 0, 0}, 0.5f, 4, 1,
       Expected{4.5f, {0, 0.5f, 0}, {0, 1, 0}}},
      {"negative height becomes a sphere", {{0, 5, 0}, {0, -1, 0}}, 100, none, {0, 0, 0}, 0.5f,
       -3, 1, Expected{4.5f, {0, 0.5f, 0}, {0, 1, 0}}},
      // 90 degrees about z lays local y along world -x.
      {"rotated capsule, onto its tip", {{5, 0, 0}, {-1, 0, 0}}, 100,
       Placement{{0, 0, 0}, AboutZ(90), {1, 1, 1}}, {0, 0, 0}, 0.5f, 2, 1,
       Expected{4, {1, 0, 0}, {1, 0, 0}}},
      {"rotated capsule, across it", {{0.3f, 5, 0}, {0, -1, 0}}, 100,
       Placement{{0, 0, 0}, AboutZ(90), {1, 1, 1}}, {0, 0, 0}, 0.5f, 2, 1,
       Expected{4.5f, {0.3f, 0.5f, 0}, {0, 1, 0}}},
      {"local centre is scaled", {{0, 0, -5}, {0, 0, 1}}, 100,
       Placement{{0, 1, 0}, {1, 0, 0, 0}, {1, 2, 1}}, {0, 1, 0}, 0.5f, 1, 1,
       std::nullopt},
      {"local centre is scaled, hit", {{0, 3, -5}, {0, 0, 1}}, 100,
       Placement{{0, 1, 0}, {1, 0, 0, 0}, {1, 2, 1}}, {0, 1, 0}, 0.5f, 1, 1,
       Expected{4.5f, {0, 3, -0.5f}, {0, 0, -1}}},
      {"tangent to the tube", {{-5, 0, 0.5f}, {1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       Expected{5, {0, 0, 0.5f}, {0, 0, 1}}},
      {"beside the tube", {{-5, 0, 0.51f}, {1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       std::nullopt},
      {"above the capsule", {{-5, 1.01f, 0}, {1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       std::nullopt},
      {"capsule behind the origin", {{5, 0, 0}, {1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       std::nullopt},
      {"origin inside the tube", {{0.2f, 0, 0}, {1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       std::nullopt},
      {"origin inside a cap", {{0, 0.9f, 0}, {0, 1, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1,
       std::nullopt},
      {"max distance just short", {{-5, 0, 0}, {1, 0, 0}}, 4.49f, none, {0, 0, 0}, 0.5f, 2, 1,
       std::nullopt},
      {"max distance exactly at the hit", {{-5, 0, 0}, {1, 0, 0}}, 4.5f, none, {0, 0, 0}, 0.5f, 2,
       1, Expected{4.5f, {-0.5f, 0, 0}, {-1, 0, 0}}},
      {"zero direction", {{-5, 0, 0}, {0, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 1, std::nullopt},
      {"zero radius", {{-5, 0, 0}, {1, 0, 0}}, 100, none, {0, 0, 0}, 0, 2, 1, std::nullopt},
      {"negative radius", {{-5, 0, 0}, {1, 0, 0}}, 100, none, {0, 0, 0}, -0.5f, 2, 1,
       std::nullopt},
      {"unknown axis index above", {{-5, 0, 0}, {1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, 3,
       std::nullopt},
      {"unknown axis index below", {{-5, 0, 0}, {1, 0, 0}}, 100, none, {0, 0, 0}, 0.5f, 2, -1,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectResult(RaycastCapsule(c.ray, c.maxDistance, c.placement, c.center, c.radius, c.height,
                                c.direction),
                 c.want, c.ray);
  }
}

// ----------------------------------------------------------------------------- plane

struct PlaneCase {
  const char* name;
  Ray ray;
  float maxDistance;
  // Any point on the plane will do, since only its offset along the normal counts: the wall
  // through (3, 3, 10) is met at (0, 0, 10).
  glm::vec3 point;
  glm::vec3 normal;
  std::optional<Expected> want;
};

TEST(RaycastPlaneTest, Table) {
  const glm::vec3 up{0, 1, 0};
  // The plane is one-sided: a hit needs the ray to travel against the normal, so approaching from
  // behind misses even though the line would cross at distance 1. Neither vector has to be unit
  // length. Direction (0, -3, 4) has length 5 and drops 3, so from y = 3 the plane is met at
  // distance 5. The reported normal is the plane's own, made unit length.
  const std::vector<PlaneCase> cases = {
      {"straight down", {{1, 5, 2}, {0, -1, 0}}, 100, {0, 0, 0}, up,
       Expected{5, {1, 0, 2}, {0, 1, 0}}},
      {"slanted, unnormalised direction", {{0, 3, 0}, {0, -3, 4}}, 100, {0, 0, 0}, up,
       Expected{5, {0, 0, 4}, {0, 1, 0}}},
      {"unnormalised plane normal", {{0, 5, 0}, {0, -1, 0}}, 100, {0, 0, 0}, {0, 7, 0},
       Expected{5, {0, 0, 0}, {0, 1, 0}}},
      {"wall facing back along z", {{0, 0, 0}, {0, 0, 1}}, 100, {3, 3, 10}, {0, 0, -1},
       Expected{10, {0, 0, 10}, {0, 0, -1}}},
      {"tilted plane", {{0, 5, 0}, {0, -1, 0}}, 100, {0, 0, 0}, {1, 1, 0},
       Expected{5, {0, 0, 0}, {kHalfRoot2, kHalfRoot2, 0}}},
      {"parallel above", {{0, 1, 0}, {1, 0, 0}}, 100, {0, 0, 0}, up, std::nullopt},
      {"heading away", {{0, 1, 0}, {0, 1, 0}}, 100, {0, 0, 0}, up, std::nullopt},
      {"from behind towards it", {{0, -1, 0}, {0, 1, 0}}, 100, {0, 0, 0}, up, std::nullopt},
      // Behind and heading further away: the line meets the plane at a negative distance.
      {"from behind away from it", {{0, -1, 0}, {0, -1, 0}}, 100, {0, 0, 0}, up, std::nullopt},
      {"on the plane heading in", {{2, 0, 0}, {0, -1, 0}}, 100, {0, 0, 0}, up,
       Expected{0, {2, 0, 0}, {0, 1, 0}}},
      {"max distance just short", {{0, 5, 0}, {0, -1, 0}}, 4.99f, {0, 0, 0}, up, std::nullopt},
      {"max distance exactly at the hit", {{0, 5, 0}, {0, -1, 0}}, 5, {0, 0, 0}, up,
       Expected{5, {0, 0, 0}, {0, 1, 0}}},
      {"zero direction", {{0, 5, 0}, {0, 0, 0}}, 100, {0, 0, 0}, up, std::nullopt},
      {"zero plane normal", {{0, 5, 0}, {0, -1, 0}}, 100, {0, 0, 0}, {0, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectResult(RaycastPlane(c.ray, c.maxDistance, c.point, c.normal), c.want, c.ray);
  }
}

// ---------------------------------------------------------------- surface agreement
//
// Rays from many directions at each posed shape. Every hit must land on the surface as an
// independent distance function sees it, with the normal that function's gradient gives;
// the ray must be outside just before the hit; and a ray started a little inside along
// the same line must miss. This catches frame mix-ups the hand tables cannot enumerate.

using Distance = float (*)(glm::vec3 local);

// Both callbacks are plain function pointers and cannot capture anything, so the poses and
// dimensions they use live at namespace scope. `distance` and `cast` in one entry have to describe
// the same shape.
struct Posed {
  const char* name;
  Placement placement;
  glm::vec3 center;
  Distance distance;  // signed distance in the posed frame (after scale), centre at 0
  std::optional<RayHitInfo> (*cast)(const Ray&, float);
};

// `q` tells how far the point is beyond each pair of faces, negative when within. The first term
// is the distance from outside and the second the depth inside. For (2.5, 0, 0), q.x is 1 and the
// result is 1; for (1.4, 0, 0), q.x is -0.1 and the result is -0.1.
float BoxDistance(glm::vec3 p) {  // half extents (0.5 * 2 * 1.5, 0.5 * 1 * 2, 0.5 * 3 * 0.5)
  const glm::vec3 q = glm::abs(p) - glm::vec3(1.5f, 1.0f, 0.75f);
  return glm::length(glm::max(q, glm::vec3(0.0f))) + std::min(std::max({q.x, q.y, q.z}), 0.0f);
}

// Distance to the nearest point of the core segment, less the radius. The segment reaches 2.25 -
// 0.8 = 1.45 each way, so the tip at z = 2.25 gives 2.25 - 1.45 - 0.8 = 0.
float CapsuleDistance(glm::vec3 p) {  // along local z, radius 0.4 * 2 = 0.8, height 3 * 1.5
  const float segment = 0.5f * 4.5f - 0.8f;
  const glm::vec3 onAxis{0.0f, 0.0f, std::clamp(p.z, -segment, segment)};
  return glm::length(p - onAxis) - 0.8f;
}

float SphereDistance(glm::vec3 p) { return glm::length(p) - 1.5f; }  // radius 0.5 * 3

// The three poses mix unequal and negative scales with turns, so a wrong order of scale and
// rotation, or a sign lost or kept in the wrong place, moves the surface. Changing a scale means
// reworking the constants in the distance function for that shape.
const Placement kBoxPose{{1, -2, 3}, glm::normalize(AboutY(30) * AboutX(-20)), {1.5f, 2, 0.5f}};
const Placement kCapsulePose{{-1, 0.5f, 2}, glm::normalize(AboutZ(50) * AboutY(15)),
                             {2, -1, 1.5f}};
const Placement kSpherePose{{0, 1, -1}, AboutX(70), {1, -3, 2}};
const glm::vec3 kPoseCenter{0.2f, -0.1f, 0.3f};

std::optional<RayHitInfo> CastBox(const Ray& ray, float maxDistance) {
  // Size (2, 1, 3) times the pose's scale (1.5, 2, 0.5) is (3, 2, 1.5), which halves to the
  // extents used in BoxDistance.
  return RaycastBox(ray, maxDistance, kBoxPose, kPoseCenter, {2, 1, 3});
}
std::optional<RayHitInfo> CastCapsule(const Ray& ray, float maxDistance) {
  return RaycastCapsule(ray, maxDistance, kCapsulePose, kPoseCenter, 0.4f, 3, 2);
}
std::optional<RayHitInfo> CastSphere(const Ray& ray, float maxDistance) {
  return RaycastSphere(ray, maxDistance, kSpherePose, kPoseCenter, 0.5f);
}

// Moves a world point into the shape's turned frame with the shape's centre at 0. For a unit
// quaternion the conjugate is the inverse, so it undoes the rotation. Scale is deliberately left
// in, as the distance functions already use scaled dimensions; dividing it out would apply it
// twice.
glm::vec3 ToPosed(const Placement& pose, glm::vec3 world) {
  const glm::vec3 center = pose.position + pose.rotation * (pose.scale * kPoseCenter);
  return glm::conjugate(pose.rotation) * (world - center);
}

TEST(RaycastSurfaceTest, HitsLieOnTheSurfaceWithItsNormal) {
  const std::vector<Posed> shapes = {
      {"box", kBoxPose, kPoseCenter, BoxDistance, CastBox},
      {"capsule", kCapsulePose, kPoseCenter, CapsuleDistance, CastCapsule},
      {"sphere", kSpherePose, kPoseCenter, SphereDistance, CastSphere},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const glm::vec3 target = shape.placement.position;
    int hits = 0;
    int misses = 0;
    // Yaw covers the full circle in 24 steps of 15 degrees and pitch runs from -82.5 to 82.5 in
    // 12, giving 288 rays per shape. Staying off the poles keeps the different yaws from
    // collapsing into one starting point.
    for (int i = 0; i < 24; ++i) {
      for (int j = 0; j < 12; ++j) {
        const float yaw = glm::radians(15.0f * static_cast<float>(i));
        const float pitch = glm::radians(-82.5f + 15.0f * static_cast<float>(j));
        const glm::vec3 from{std::cos(pitch) * std::sin(yaw), std::sin(pitch),
                             std::cos(pitch) * std::cos(yaw)};
        // Aim near the object's position with a sideways offset so some rays miss.
        const glm::vec3 offset{2.5f * std::sin(3.0f * yaw), 2.0f * std::cos(5.0f * pitch), 0.0f};
        // The start is 8 from the object's position, well outside each of the shapes. The
        // direction is aim point minus start and is not normalised, so `unit` below is what turns
        // steps along the ray into world distances.
        const Ray ray{target + 8.0f * from, target + offset - (target + 8.0f * from)};
        const auto hit = shape.cast(ray, 100.0f);
        const glm::vec3 unit = glm::normalize(ray.direction);
        if (!hit) {
          ++misses;
          continue;
        }
        ++hits;
        const glm::vec3 local = ToPosed(shape.placement, hit->point);
        EXPECT_NEAR(shape.distance(local), 0.0f, 1e-3f) << "ray " << i << "," << j;
        // The distance function's gradient is the outward normal.
        constexpr float h = 1e-3f;
        // The differences are not divided by the step, so on a smooth surface this vector has
        // length 2h = 0.002 rather than 1. At a box edge the samples fall on different faces and
        // the length changes, which is how the check below recognises such points.
        const glm::vec3 gradient{
            shape.distance(local + glm::vec3(h, 0, 0)) - shape.distance(local - glm::vec3(h, 0, 0)),
            shape.distance(local + glm::vec3(0, h, 0)) - shape.distance(local - glm::vec3(0, h, 0)),
            shape.distance(local + glm::vec3(0, 0, h)) - shape.distance(local - glm::vec3(0, 0, h))};
        // A normal is a direction, so it needs only the rotation undone, without the shift to the
        // centre.
        const glm::vec3 localNormal = glm::conjugate(shape.placement.rotation) * hit->normal;
        // A central difference across a smooth surface spans 2h; anything else means the
        // point sits on (or within h of) a box edge, where the normal is a choice.
        if (std::fabs(glm::length(gradient) - 2.0f * h) < 0.01f * h) {
          // A dot product of 0.999 allows about 2.6 degrees between the two. It also fails for a
          // normal pointing inwards, where the product would be near -1.
          EXPECT_GT(glm::dot(glm::normalize(gradient), localNormal), 0.999f)
              << "ray " << i << "," << j;
        }
        // Stepping back along the ray must leave the shape. If the caster reported the far
        // crossing instead of the entry, this point would lie inside and the distance would be
        // negative.
        EXPECT_GT(shape.distance(ToPosed(shape.placement, hit->point - 0.01f * unit)), 0.0f)
            << "ray " << i << "," << j;
        // A caster that starts inside along the same line must not see the shape.
        const glm::vec3 inside = hit->point + 0.02f * unit;
        // A grazing ray can leave the shape again within 0.02, so the step does not guarantee an
        // inside point. The cast is repeated only where the distance function puts the start more
        // than 0.001 deep.
        if (shape.distance(ToPosed(shape.placement, inside)) < -1e-3f) {
          EXPECT_FALSE(shape.cast(Ray{inside, ray.direction}, 100.0f).has_value())
              << "ray " << i << "," << j;
        }
      }
    }
    // Both outcomes must occur, or the sweep checked nothing interesting.
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 10);
  }
}

}  // namespace
}  // namespace dustup::engine
