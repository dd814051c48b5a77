/*
 * Builds small scenes in a World and compares what comes back with figures worked out by hand. The
 * ray tests pose colliders, cast through the World and check which object is hit, how far away and
 * at what point. The body tests push rigid bodies or let the World advance time, then read
 * velocities from the body and positions from the transform. Objects and components are created
 * through a World and held by reference, so the World has to outlive those references.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/collider.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/world.h"

namespace dustup::engine_test {
namespace {

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::GameObject;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vector3;
using engine::World;
namespace math = engine::math;

constexpr float kTolerance = 1e-4f;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ----- Ray casts -----

// Three targets in a row along +z: a hat on a rack, a crate, and a player.
class RaycastRow : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so `world` has to stay declared ahead of the
  // references filled from it, and each object ahead of its collider. The fixture is built afresh
  // for each TEST_F, so changes made by one test do not reach the next.
  RaycastRow()
      : rack(world.CreateGameObject("Rack")),
        hat(world.CreateGameObject("Hat", &rack)),
        crate(world.CreateGameObject("Crate")),
        player(world.CreateGameObject("Player")),
        hatCollider(hat.AddComponent<SphereCollider>()),
        crateCollider(crate.AddComponent<BoxCollider>()),
        playerCollider(player.AddComponent<CapsuleCollider>()) {
    hat.SetTag("Hat");
    crate.SetTag("Crate");
    player.SetTag("Player");
    // With default collider sizes, centres at 5, 10 and 15 put the near surfaces at 4.5, 9.5 and
    // 14.5 for a ray from the origin, which are the distances the table expects.
    hat.transform().SetPosition({0.0f, 0.0f, 5.0f});
    crate.transform().SetPosition({0.0f, 0.0f, 10.0f});
    player.transform().SetPosition({0.0f, 0.0f, 15.0f});
  }

  World world;
  GameObject& rack;
  GameObject& hat;
  GameObject& crate;
  GameObject& player;
  SphereCollider& hatCollider;
  BoxCollider& crateCollider;
  CapsuleCollider& playerCollider;
};

TEST_F(RaycastRow, NearestHittableColliderWins) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    Vector3 origin;
    Vector3 direction;
    float maxDistance;
    std::optional<std::string> tag;
    float distance;
  };
  const Vector3 kOrigin{0.0f};
  const Vector3 kAhead = math::kForward;
  // Switching targets off from the front moves the expected hit from 4.5 to 9.5 to 14.5. Reach is
  // inclusive: 4.0 stops short of the hat, while a limit of exactly 4.5 still finds it. From z =
  // 20 looking back, the player's surface is at 15.5, again 4.5 away.
  const std::vector<Case> cases = {
      {"all there", [] {}, kOrigin, kAhead, 1e6f, "Hat", 4.5f},
      {"direction need not be unit", [] {}, kOrigin, kAhead * 7.0f, 1e6f, "Hat", 4.5f},
      {"hat object inactive", [&] { hat.SetActive(false); }, kOrigin, kAhead, 1e6f, "Crate", 9.5f},
      {"hat's parent inactive", [&] { rack.SetActive(false); }, kOrigin, kAhead, 1e6f, "Crate",
       9.5f},
      {"hat collider disabled", [&] { hatCollider.SetEnabled(false); }, kOrigin, kAhead, 1e6f,
       "Crate", 9.5f},
      {"hat and crate off",
       [&] {
         hat.SetActive(false);
         crateCollider.SetEnabled(false);
       },
       kOrigin, kAhead, 1e6f, "Player", 14.5f},
      {"everything off",
       [&] {
         rack.SetActive(false);
         crate.SetActive(false);
         playerCollider.SetEnabled(false);
       },
       kOrigin, kAhead, 1e6f, std::nullopt, 0.0f},
      {"hat beyond reach", [] {}, kOrigin, kAhead, 4.0f, std::nullopt, 0.0f},
      {"hat just in reach", [] {}, kOrigin, kAhead, 4.5f, "Hat", 4.5f},
      {"from behind the player", [] {}, {0.0f, 0.0f, 20.0f}, -kAhead, 1e6f, "Player", 4.5f},
      {"looking away", [] {}, kOrigin, -kAhead, 1e6f, std::nullopt, 0.0f},
      {"passing beside", [] {}, {2.0f, 0.0f, 0.0f}, kAhead, 1e6f, std::nullopt, 0.0f},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    // Every case starts from the full row.
    rack.SetActive(true);
    hat.SetActive(true);
    crate.SetActive(true);
    hatCollider.SetEnabled(true);
    crateCollider.SetEnabled(true);
    playerCollider.SetEnabled(true);
    // The scene is shared by the whole table, so anything a new setup changes also has to be
    // restored above this call.
    tc.setup();
    const auto hit = world.Raycast(tc.origin, tc.direction, tc.maxDistance);
    // A mismatch ends the whole test, not just this case, because ASSERT returns from the test
    // body. Past it, hit and tag are both present or both absent, so testing `hit` is enough to
    // dereference either.
    ASSERT_EQ(hit.has_value(), tc.tag.has_value());
    if (!hit) continue;
    EXPECT_EQ(hit->gameObject().tag(), *tc.tag);
    EXPECT_EQ(hit->collider->gameObject().tag(), *tc.tag);
    EXPECT_NEAR(hit->distance, tc.distance, kTolerance);
    ExpectNear(hit->point, tc.origin + glm::normalize(tc.direction) * tc.distance);
  }
}

TEST_F(RaycastRow, DestroyedColliderIsHitUntilTheFrameEndsThenNeverAgain) {
  world.Destroy(hat);
  auto hit = world.Raycast({0.0f, 0.0f, 0.0f}, math::kForward);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject().name(), "Hat");
  world.Tick(0.1f);
  hit = world.Raycast({0.0f, 0.0f, 0.0f}, math::kForward);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(&hit->gameObject(), &crate);
}

TEST(Raycast, CollidersFollowTheirObjectsWorldPose) {
  World world;
  // A plank six long on its local z, on a rig turned a quarter about y: it lies along x.
  GameObject& rig = world.CreateGameObject("Rig");
  rig.transform().SetPosition({10.0f, 0.0f, 0.0f});
  rig.transform().SetRotation(math::Euler(0.0f, 90.0f, 0.0f));
  GameObject& plank = world.CreateGameObject("Plank", &rig);
  plank.SetTag("Plank");
  // The rig's quarter turn carries local +z onto world +x, so the plank's centre lands at x = 10 +
  // 2 = 12. Its length of 6 then covers x from 9 to 15: 9 away end on, and 4.5 across its half
  // width of 0.5.
  plank.transform().SetLocalPosition({0.0f, 0.0f, 2.0f});
  plank.AddComponent<BoxCollider>().size = {1.0f, 1.0f, 6.0f};
  // A capsule lying along its local z, tipped forward a quarter about x: it stands up.
  GameObject& post = world.CreateGameObject("Post");
  post.SetTag("Post");
  post.transform().SetPosition({0.0f, 0.0f, -5.0f});
  post.transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
  auto& capsule = post.AddComponent<CapsuleCollider>();
  capsule.direction = 2;
  // Height runs from tip to tip, so the standing post covers y from -2 to 2 and a ray down from y
  // = 5 meets it after 3.
  capsule.height = 4.0f;
  // A sphere on a parent scaled twice over.
  GameObject& big = world.CreateGameObject("Big");
  big.transform().SetLocalScale(Vector3(2.0f));
  big.transform().SetPosition({0.0f, 10.0f, 0.0f});
  GameObject& ball = world.CreateGameObject("Ball", &big);
  ball.SetTag("Ball");
  ball.AddComponent<SphereCollider>();

  struct Case {
    const char* what;
    Vector3 origin;
    Vector3 direction;
    const char* tag;
    float distance;
  };
  for (const Case& tc : std::vector<Case>{
           {"plank end on", {0.0f, 0.0f, 0.0f}, math::kRight, "Plank", 9.0f},
           {"plank across", {12.0f, 0.0f, -5.0f}, math::kForward, "Plank", 4.5f},
           {"post low on its shaft", {0.0f, -1.5f, 0.0f}, -math::kForward, "Post", 4.5f},
           {"post from above", {0.0f, 5.0f, -5.0f}, -math::kUp, "Post", 3.0f},
           {"scaled ball", {0.0f, 0.0f, 0.0f}, math::kUp, "Ball", 9.0f},
       }) {
    SCOPED_TRACE(tc.what);
    const auto hit = world.Raycast(tc.origin, tc.direction);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->gameObject().tag(), tc.tag);
    EXPECT_NEAR(hit->distance, tc.distance, kTolerance);
  }
  // Where the post would be if its turn were ignored (lying along z) there is nothing.
  EXPECT_FALSE(world.Raycast({-5.0f, 0.0f, -6.5f}, math::kRight).has_value());
}

// ----- Rigid bodies -----

TEST(Rigidbody, FallsUnderGravityAndSettlesOnTheGround) {
  for (float ground : {0.0f, 2.5f}) {
    SCOPED_TRACE("ground at " + std::to_string(ground));
    World world;
    world.SetGroundHeight(ground);
    GameObject& hat = world.CreateGameObject("Hat");
    hat.transform().SetPosition({1.0f, ground + 10.0f, -2.0f});
    auto& body = hat.AddComponent<Rigidbody>();
    world.Advance(0.5f);
    const float fallen = ground + 10.0f - hat.transform().Position().y;
    EXPECT_NEAR(fallen, 0.5f * 9.81f * 0.25f, 0.1f);  // about g t^2 / 2
    EXPECT_LT(body.velocity.y, -4.0f);
    EXPECT_FALSE(body.IsGrounded());
    // Falling 10 takes about 1.43 s, so after 3.5 s in total the body has landed. The further
    // second below checks that it stays at ground height.
    world.Advance(3.0f);
    ExpectNear(hat.transform().Position(), {1.0f, ground, -2.0f});
    EXPECT_TRUE(body.IsGrounded());
    ExpectNear(body.velocity, Vector3(0.0f));
    world.Advance(1.0f);
    ExpectNear(hat.transform().Position(), {1.0f, ground, -2.0f});
  }
}

TEST(Rigidbody, KinematicBodyIgnoresGravityAndForces) {
  World world;
  GameObject& hat = world.CreateGameObject("Hat");
  hat.transform().SetPosition({0.0f, 3.0f, 0.0f});
  auto& body = hat.AddComponent<Rigidbody>();
  body.isKinematic = true;
  body.AddForce({5.0f, 5.0f, 0.0f});
  body.AddExplosionForce(100.0f, {0.0f, 2.0f, 0.0f}, 10.0f);
  world.Advance(2.0f);
  ExpectNear(hat.transform().Position(), {0.0f, 3.0f, 0.0f});
  // Switched off, it falls like any other body.
  body.isKinematic = false;
  world.Advance(2.0f);
  EXPECT_NEAR(hat.transform().Position().y, 0.0f, kTolerance);
}

TEST(Rigidbody, ExplosionPushesBodiesAwayHarderWhenCloseAndLight) {
  World world;
  // Without the explicit return type the lambda would deduce a value instead of a reference to the
  // component in the world. Gravity is off, so velocity comes from the blast alone.
  auto body = [&](const char* name, Vector3 at, float mass) -> Rigidbody& {
    GameObject& o = world.CreateGameObject(name);
    o.transform().SetPosition(at);
    auto& rb = o.AddComponent<Rigidbody>();
    rb.useGravity = false;
    rb.mass = mass;
    return rb;
  };
  const Vector3 blast{0.0f, 1.0f, 0.0f};
  Rigidbody& near = body("Near", blast + Vector3(1.0f, 0.0f, 0.0f), 1.0f);
  Rigidbody& far = body("Far", blast + Vector3(0.0f, 0.0f, -3.0f), 1.0f);
  Rigidbody& heavy = body("Heavy", blast + Vector3(-1.0f, 0.0f, 0.0f), 4.0f);
  Rigidbody& outside = body("Outside", blast + Vector3(0.0f, 0.0f, 6.0f), 1.0f);
  // The blast reaches 5, so distances 1 and 3 are inside it and 6 is not. Near and heavy are
  // equally close and differ in mass, which separates the effect of mass from that of distance.
  for (Rigidbody* rb : {&near, &far, &heavy, &outside}) rb->AddExplosionForce(20.0f, blast, 5.0f);

  auto away = [&](const Rigidbody& rb) {
    return glm::normalize(rb.transform().Position() - blast);
  };
  // Velocities are read before any Tick, so the push has to show in them at once. Normalising a
  // zero velocity gives NaN, which fails the comparison, so an unpushed body cannot pass.
  ExpectNear(glm::normalize(near.velocity), away(near));
  ExpectNear(glm::normalize(far.velocity), away(far));
  ExpectNear(glm::normalize(heavy.velocity), away(heavy));
  ExpectNear(outside.velocity, Vector3(0.0f));
  EXPECT_GT(glm::length(near.velocity), glm::length(far.velocity));
  EXPECT_GT(glm::length(near.velocity), glm::length(heavy.velocity));

  const Vector3 nearBefore = near.transform().Position();
  world.Tick(0.1f);
  EXPECT_GT(near.transform().Position().x, nearBefore.x);
  EXPECT_LT(heavy.transform().Position().x, blast.x - 1.0f);
  EXPECT_LT(far.transform().Position().z, blast.z - 3.0f);
  ExpectNear(outside.transform().Position(), blast + Vector3(0.0f, 0.0f, 6.0f));
}

TEST(Rigidbody, UpwardsModifierLiftsTheBody) {
  World world;
  GameObject& hat = world.CreateGameObject("Hat");
  hat.transform().SetPosition({1.0f, 1.0f, 0.0f});
  auto& body = hat.AddComponent<Rigidbody>();
  // The blast is level with the body, so the upward velocity has to come from the last argument.
  // No time is advanced, so gravity has not acted yet.
  body.AddExplosionForce(10.0f, {0.0f, 1.0f, 0.0f}, 5.0f, 1.0f);
  EXPECT_GT(body.velocity.x, 0.0f);
  EXPECT_GT(body.velocity.y, 0.0f);
}

}  // namespace
}  // namespace dustup::engine_test
