#include "duel/mouse_camera.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace dustup {

namespace {

// Euler angles read back in [0, 360): a camera tilted up by 10 degrees reads 350, which
// the clamp below would turn into 80 degrees down. Pitch is measured about zero.
float Signed(float degrees) { return degrees >= 180.0f ? degrees - 360.0f : degrees; }

}  // namespace

void MouseCamera::Start() {
  const engine::Vector3 euler = transform().LocalEulerAngles();
  rotY = euler.y;
  rotX = Signed(euler.x);
}

void MouseCamera::Update() {
  const engine::Input& input = world().input();
  const float dt = world().DeltaTime();
  rotY += input.GetAxis("Mouse X") * mouseSensitivity * dt;
  rotX -= input.GetAxis("Mouse Y") * mouseSensitivity * dt;
  rotX = std::clamp(rotX, -clampAngle, clampAngle);
  transform().SetRotation(engine::math::Euler(rotX, rotY, 0.0f));
}

}  // namespace dustup
