/*
 * Checks the rotation conventions and the transform hierarchy against poses that can be worked out
 * by hand. The Euler tests fix the direction of each turn, the order z, x, y and the range of
 * angles read back; the Transform tests build on them, moving objects between world and local
 * space through parents. Results are compared within a tolerance, and rotations by their effect on
 * the axes, because different angles can describe the same pose.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/world.h"

namespace dustup::engine_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using engine::World;
namespace math = engine::math;

// Suits positions of a few units in float; checks that go through angles pass a looser tolerance
// of their own.
constexpr float kTolerance = 1e-4f;

std::string Show(const Vector3& v) {
  return '(' + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ')';
}

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = kTolerance) {
  // The trace prints both whole vectors when a component fails, so one bad coordinate can be seen
  // in context.
  SCOPED_TRACE("got " + Show(actual) + ", want " + Show(expected));
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compared by where they send the axes: the angle between two nearly equal rotations
// is itself too coarse in float to show a few hundredths of a degree.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float tolerance = 2e-4f) {
  // A quaternion and its negation turn vectors identically, so comparing components could fail for
  // equal rotations. Three axes fix a rotation completely.
  for (const Vector3& axis : {math::kRight, math::kUp, math::kForward}) {
    SCOPED_TRACE("axis " + Show(axis));
    ExpectNear(a * axis, b * axis, tolerance);
  }
}

// ----- Euler conventions -----

TEST(Euler, KnownRotationsTurnTheAxesTheEngineWay) {
  struct Case {
    Vector3 euler;
    Vector3 axis;
    Vector3 turned;
  };
  // In the last case, with all angles at 90, the roll takes right to up, the pitch takes up to
  // forward and the yaw takes forward back to right. Another order would not return it to the
  // start.
  for (const Case& tc : std::vector<Case>{
           {{0.0f, 90.0f, 0.0f}, math::kForward, math::kRight},
           {{0.0f, 90.0f, 0.0f}, math::kRight, -math::kForward},
           {{90.0f, 0.0f, 0.0f}, math::kForward, -math::kUp},
           {{90.0f, 0.0f, 0.0f}, math::kUp, math::kForward},
           {{0.0f, 0.0f, 90.0f}, math::kRight, math::kUp},
           {{0.0f, 0.0f, 90.0f}, math::kUp, -math::kRight},
           {{0.0f, 180.0f, 0.0f}, math::kForward, -math::kForward},
           {{-90.0f, 0.0f, 0.0f}, math::kForward, math::kUp},
           // z first, then x, then y: the roll does not move forward, the pitch then the yaw do.
           {{90.0f, 90.0f, 90.0f}, math::kForward, -math::kUp},
           {{90.0f, 90.0f, 90.0f}, math::kRight, math::kRight},
       }) {
    SCOPED_TRACE("Euler" + Show(tc.euler) + " * " + Show(tc.axis));
    ExpectNear(math::Euler(tc.euler) * tc.axis, tc.turned);
  }
}

TEST(Euler, AppliesZThenXThenY) {
  for (const Vector3& e : std::vector<Vector3>{
           {30.0f, 40.0f, 50.0f}, {-70.0f, 200.0f, 15.0f}, {10.0f, -30.0f, 300.0f}}) {
    SCOPED_TRACE(Show(e));
    // In a quaternion product the rightmost factor acts first, so the order y, x, z as written
    // applies z, then x, then y.
    const Quaternion composed = math::AngleAxis(e.y, math::kUp) *
                                math::AngleAxis(e.x, math::kRight) *
                                math::AngleAxis(e.z, math::kForward);
    ExpectSameRotation(math::Euler(e), composed);
    const Vector3 v{0.3f, -0.5f, 0.8f};
    ExpectNear(math::Euler(e) * v, composed * v);
  }
}

TEST(Euler, AnglesReadBackInZeroTo360) {
  struct Case {
    Vector3 in;
    Vector3 out;
  };
  // Full turns drop out, so 725 reads as 5. A pitch of 100 reads as 80 with yaw and roll both at
  // 180, which is the same pose with the pitch kept within a quarter turn of level.
  for (const Case& tc : std::vector<Case>{
           {{-10.0f, 0.0f, 0.0f}, {350.0f, 0.0f, 0.0f}},
           {{0.0f, -90.0f, 0.0f}, {0.0f, 270.0f, 0.0f}},
           {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 359.0f}},
           {{0.0f, 360.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
           {{0.0f, 725.0f, 0.0f}, {0.0f, 5.0f, 0.0f}},
           {{20.0f, 30.0f, 40.0f}, {20.0f, 30.0f, 40.0f}},
           {{-45.0f, -135.0f, -60.0f}, {315.0f, 225.0f, 300.0f}},
           // Pitch past the vertical comes back as the same pose the short way round.
           {{180.0f, 0.0f, 0.0f}, {0.0f, 180.0f, 180.0f}},
           {{100.0f, 0.0f, 0.0f}, {80.0f, 180.0f, 180.0f}},
       }) {
    SCOPED_TRACE("Euler" + Show(tc.in));
    const Vector3 read = math::EulerAngles(math::Euler(tc.in));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(read[i], 0.0f);
      EXPECT_LT(read[i], 360.0f);
    }
    // 359.99 and 0 are the same angle; compare on the circle.
    for (int i = 0; i < 3; ++i) {
      // Shifting by half a turn before wrapping gives a signed difference around zero. Reading
      // 359.99 where 0 is wanted gives 539.99, wraps to 179.99 and ends as -0.01 instead of nearly
      // 360.
      const float diff = math::Repeat360(read[i] - tc.out[i] + 180.0f) - 180.0f;
      EXPECT_NEAR(diff, 0.0f, 1e-2f) << "component " << i << " read " << Show(read);
    }
  }
}

TEST(Euler, RoundTripGivesTheSameRotation) {
  std::vector<Vector3> angles;
  // The pitches crowd around 90 and -90, where yaw and roll turn about the same line and cannot be
  // told apart, and some go beyond the vertical. The angles read back may differ from the input,
  // so only the rotation is compared.
  for (float x : {-89.9f, -89.0f, -60.0f, -15.0f, 0.0f, 33.0f, 75.0f, 89.0f, 89.8f, 89.95f, 90.0f,
                  -90.0f, 135.0f, 250.0f}) {
    for (float y : {0.0f, 45.0f, 170.0f, 181.0f, 300.0f}) {
      for (float z : {0.0f, 20.0f, 95.0f, 359.0f}) angles.push_back({x, y, z});
    }
  }
  for (const Vector3& e : angles) {
    SCOPED_TRACE(Show(e));
    const Quaternion q = math::Euler(e);
    const Vector3 read = math::EulerAngles(q);
    // A pitch a twentieth of a degree off the vertical leaves yaw and roll barely
    // resolvable in float: a few hundredths of a degree is all that can be asked there.
    ExpectSameRotation(math::Euler(read), q, 5e-4f);
  }
}

TEST(Euler, LookRotationPointsForwardAlongTheTargetWithUpKeptUp) {
  // The directions are not of unit length, so LookRotation must cope with that; the expected
  // forward is normalized.
  for (const Vector3& dir : std::vector<Vector3>{
           {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -2.0f}, {1.0f, 1.0f, 1.0f}, {-3.0f, -1.0f, 0.5f}}) {
    SCOPED_TRACE(Show(dir));
    const Quaternion q = math::LookRotation(dir);
    ExpectNear(q * math::kForward, glm::normalize(dir));
    EXPECT_NEAR((q * math::kRight).y, 0.0f, kTolerance);  // no roll
    EXPECT_GT((q * math::kUp).y, 0.0f);
  }
  ExpectSameRotation(math::LookRotation({1.0f, 0.0f, 0.0f}), math::Euler(0.0f, 90.0f, 0.0f));
  // Looking straight up leaves no preferred roll, so only the forward direction is checked here.
  ExpectNear(math::LookRotation(math::kUp) * math::kForward, math::kUp);
}

// ----- Transform -----

TEST(Transform, ForwardRightUpFollowTheRotation) {
  World world;
  GameObject& o = world.CreateGameObject("Gunslinger");
  o.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
  ExpectNear(o.transform().Forward(), math::kRight);
  ExpectNear(o.transform().Right(), -math::kForward);
  ExpectNear(o.transform().Up(), math::kUp);
  o.transform().SetEulerAngles({-30.0f, 0.0f, 0.0f});  // looking up
  // A negative pitch raises the view: forward becomes (0, sin 30, cos 30), and the angle reads
  // back as 330.
  ExpectNear(o.transform().Forward(), {0.0f, 0.5f, 0.8660254f});
  ExpectNear(o.transform().EulerAngles(), {330.0f, 0.0f, 0.0f}, 1e-3f);
}

TEST(Transform, WorldAndLocalPoseThroughAParent) {
  World world;
  GameObject& parent = world.CreateGameObject("Horse");
  parent.transform().SetPosition({1.0f, 2.0f, 3.0f});
  parent.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
  GameObject& child = world.CreateGameObject("Rider", &parent);
  child.transform().SetLocalPosition({0.0f, 0.0f, 1.0f});
  child.transform().SetLocalEulerAngles({30.0f, 0.0f, 0.0f});

  // The parent's yaw of 90 turns the child's local +z into world +x, so (1, 2, 3) plus (1, 0, 0)
  // gives (2, 2, 3).
  ExpectNear(child.transform().Position(), {2.0f, 2.0f, 3.0f});
  ExpectNear(child.transform().EulerAngles(), {30.0f, 90.0f, 0.0f}, 1e-3f);
  ExpectSameRotation(child.transform().Rotation(),
                     math::Euler(0.0f, 90.0f, 0.0f) * math::Euler(30.0f, 0.0f, 0.0f));

  // Setting world values stores the matching local ones.
  child.transform().SetPosition({1.0f, 5.0f, 1.0f});
  // The world offset from the parent is (0, 3, -2). Undoing the yaw of 90 turns -2 along z into +2
  // along x, which gives (2, 3, 0).
  ExpectNear(child.transform().LocalPosition(), {2.0f, 3.0f, 0.0f});
  child.transform().SetRotation(math::Euler(0.0f, 90.0f, 0.0f));
  ExpectSameRotation(child.transform().LocalRotation(), math::Identity());

  // Moving the parent carries the child.
  parent.transform().SetPosition({0.0f, 0.0f, 0.0f});
  parent.transform().SetEulerAngles({0.0f, 0.0f, 0.0f});
  ExpectNear(child.transform().Position(), {2.0f, 3.0f, 0.0f});

  // A scaled grandparent scales the offsets below it.
  GameObject& grand = world.CreateGameObject("Giant");
  grand.transform().SetLocalScale(Vector3(2.0f));
  // Passing false keeps the parent's local pose, so the new scale takes effect: the child's offset
  // (2, 3, 0) doubles to (4, 6, 0).
  parent.transform().SetParent(&grand.transform(), false);
  ExpectNear(child.transform().Position(), {4.0f, 6.0f, 0.0f});
  // The round trip passes through the inherited scale and the rotations, so both have to be undone
  // in the reverse order.
  ExpectNear(child.transform().InverseTransformPoint(
                 child.transform().TransformPoint({1.0f, -2.0f, 3.0f})),
             {1.0f, -2.0f, 3.0f});
}

TEST(Transform, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
  World world;
  GameObject& holster = world.CreateGameObject("Holster");
  holster.transform().SetPosition({5.0f, 0.0f, 0.0f});
  holster.transform().SetEulerAngles({0.0f, 180.0f, 0.0f});
  GameObject& gun = world.CreateGameObject("Gun");
  gun.transform().SetPosition({6.0f, 1.0f, 0.0f});
  gun.transform().SetEulerAngles({0.0f, 45.0f, 0.0f});

  gun.transform().SetParent(&holster.transform());
  ExpectNear(gun.transform().Position(), {6.0f, 1.0f, 0.0f});
  ExpectSameRotation(gun.transform().Rotation(), math::Euler(0.0f, 45.0f, 0.0f));
  // The world offset (1, 1, 0) seen from a holster turned by 180 has its x reversed.
  ExpectNear(gun.transform().LocalPosition(), {-1.0f, 1.0f, 0.0f});
  EXPECT_EQ(holster.transform().GetChild(0), &gun.transform());

  gun.transform().SetParent(nullptr);
  ExpectNear(gun.transform().Position(), {6.0f, 1.0f, 0.0f});
  EXPECT_EQ(holster.transform().ChildCount(), 0u);

  // Now the numbers (6, 1, 0) are kept as local ones. The half turn makes them (-6, 1, 0), and
  // adding the holster's x of 5 moves the gun to (-1, 1, 0).
  gun.transform().SetParent(&holster.transform(), false);
  ExpectNear(gun.transform().LocalPosition(), {6.0f, 1.0f, 0.0f});
  ExpectNear(gun.transform().Position(), {-1.0f, 1.0f, 0.0f});

  // A parent cannot become its own descendant's child.
  holster.transform().SetParent(&gun.transform());
  // The gun is still the holster's child, so the request would close a loop. It is ignored and the
  // holster remains a root.
  EXPECT_EQ(holster.transform().Parent(), nullptr);
}

TEST(Transform, RotateTurnsInLocalSpace) {
  World world;
  GameObject& o = world.CreateGameObject("Barrel");
  o.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
  // The starting yaw makes the spaces differ: about the world's right axis this turn would leave
  // the forward direction where it is, while about the object's own it points up.
  o.transform().Rotate({-90.0f, 0.0f, 0.0f});  // pitch up about its own right axis
  ExpectNear(o.transform().Forward(), math::kUp);
}

}  // namespace
}  // namespace dustup::engine_test
