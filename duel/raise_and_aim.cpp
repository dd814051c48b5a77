/*
 * Turns phone motion into aiming: each update opens or closes firing by the accelerometer reading
 * and turns the main camera by the gyroscope, and Shoot uses that permission to spawn and push a
 * bullet.
 */
#include "duel/raise_and_aim.h"

#include "platform/engine/rigidbody.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace dustup {

void RaiseAndAim::Start() {
  // Every phone the game runs on reports a gyroscope; the engine has no "missing" case.
  world().input().gyro().enabled = true;
}

void RaiseAndAim::Update() {
  const engine::Input& input = world().input();
  // A y reading of -0.9 passes the -0.7 limit and allows firing; -0.5 does not.
  const bool raised = input.Acceleration().y <= kRaisedY;
  if (Crosshair) Crosshair->SetActive(raised);
  CanShoot = raised;
  if (engine::Camera* camera = engine::Camera::Main(world())) {
    const engine::Vector3& rate = input.gyro().rotationRateUnbiased;
    camera->transform().Rotate({-rate.x, -rate.y, rate.z});
  }
}

void RaiseAndAim::Shoot() {
  if (!CanShoot || !Bullet) return;
  engine::GameObject* bullet = world().Instantiate(Bullet, transform().Position(), transform().Rotation());
  if (!bullet) return;
  // Projectile refers to the latest bullet only.
  Projectile = bullet->ref();
  if (auto* body = bullet->GetComponent<engine::Rigidbody>()) body->AddForce(transform().Forward() * kBulletForce);
}

void RaiseAndAim::CustomReset() { world().LoadScene(world().ActiveSceneIndex()); }

}  // namespace dustup
