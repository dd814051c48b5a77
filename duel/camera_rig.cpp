#include "duel/camera_rig.h"

#include "duel/gyro_camera.h"
#include "duel/mouse_camera.h"
#include "platform/engine/ui.h"
#include "platform/engine/math.h"
#include "platform/engine/world.h"

namespace dustup {

namespace {

// The tag of the view's draw spot.
constexpr const char* kDrawTag = "Draw";

void Carry(engine::Transform& object, const engine::Transform& from, const engine::Transform& to,
           const engine::Quaternion& turn) {
  object.SetPosition(to.Position() + turn * (object.Position() - from.Position()));
  object.SetRotation(turn * object.Rotation());
}

}  // namespace

void MoveFighterView(engine::World& world, const engine::Transform& from, const engine::Transform& to) {
  const engine::Quaternion turn = to.Rotation() * glm::inverse(from.Rotation());
  const float yaw = to.EulerAngles().y - from.EulerAngles().y;
  if (engine::GameObject* draw = world.FindWithTag(kDrawTag)) Carry(draw->transform(), from, to, turn);
  engine::Camera* camera = engine::Camera::Main(world);
  if (!camera) return;
  Carry(camera->transform(), from, to, turn);
  // Each look keeps its own heading; straight ahead is now the fighter's.
  if (auto* mouse = FindOnObjectOrParents<MouseCamera>(camera->gameObject())) mouse->rotY += yaw;
  if (auto* gyro = FindOnObjectOrParents<GyroCamera>(camera->gameObject())) gyro->initialYAngle += yaw;
}

}  // namespace dustup
