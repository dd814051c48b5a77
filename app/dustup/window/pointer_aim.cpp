#include "app/dustup/window/pointer_aim.h"

#include <cmath>

#include "app/dustup/window/pointer_gyro.h"
#include "app/dustup/window/scene_renderer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup::app::window {

namespace {

// A person takes a moment between shots.
constexpr double kSecondsBetweenShots = 0.4;
// Close enough to fire, in degrees.
constexpr float kSteady = 0.5f;

// The rival's chest: of the fighters' chests, the one away from the camera.
const engine::GameObject* Rival(engine::World& world, const engine::Vector3& eye) {
  for (engine::GameObject* part : world.FindGameObjectsWithTag("Target")) {
    if (part->name() == "Chest" && glm::distance(part->transform().Position(), eye) > 3.0f) return part;
  }
  return nullptr;
}

}  // namespace

bool PointerAim::Step(PlaySession& session) {
  engine::World& world = session.world();
  const engine::GameObject* crosshair = world.Find("Crosshair");
  if (!crosshair || !crosshair->activeInHierarchy()) return false;
  const engine::Camera* camera = ViewCamera(world);
  if (!camera) return false;
  const engine::Vector3 eye = camera->transform().Position();
  const engine::GameObject* rival = Rival(world, eye);
  if (!rival) return false;
  const engine::Vector3 local = glm::inverse(camera->transform().Rotation()) * (rival->transform().Position() - eye);
  const float yaw = std::atan2(local.x, local.z) * engine::math::kRad2Deg;
  const float pitch = -std::atan2(local.y, std::hypot(local.x, local.z)) * engine::math::kRad2Deg;
  engine::Vector2 pointer = session.input().Pointer();
  pointer.x += yaw / (2.0f * PointerGyro::kYawRange) * engine::kReferenceWidth * 0.8f;
  pointer.y += pitch / (2.0f * PointerGyro::kPitchRange) * engine::kReferenceHeight * 0.8f;
  session.input().PointerMoved(pointer);
  if (std::hypot(yaw, pitch) >= kSteady || world.Time() - last_shot_ < kSecondsBetweenShots) return false;
  session.input().Tap(pointer);
  last_shot_ = world.Time();
  return true;
}

}  // namespace dustup::app::window
