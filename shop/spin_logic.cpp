#include "shop/spin_logic.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"
#include "progression/leaderboard_manager.h"
#include "shop/shop_manager.h"

namespace dustup {

namespace {

// The orbit round the character is this many times faster than the gun's turn.
constexpr float kOrbitFactor = 20.0f;
// How far from the object's middle on the screen a press still takes hold of it.
constexpr float kGrabRadius = 300.0f;

}  // namespace

void SpinLogic::Update() {
  const LeaderboardManager* board = LeaderboardManager::instance();
  if (board && board->IsLeaderboardActive) return;
  const ShopManager* shop = ShopManager::instance();
  const engine::Input& input = world().input();
  if (input.GetMouseButtonDown(0)) dragging_ = PointerOnThis(input.MousePosition());
  if (!input.GetMouseButton(0)) dragging_ = false;
  const float mouse = input.GetAxis("Mouse X");
  // A touch has no mouse axis: its movement is read off the finger's place, frame to frame.
  std::optional<engine::Vector2> touch;
  if (input.TouchCount() > 0) touch = input.MousePosition();
  const float fingerMoved = touch && lastTouch_ ? touch->x - lastTouch_->x : 0.0f;
  lastTouch_ = touch;
  if (!shop) return;
  if (dragging_ && mouse != 0.0f) {
    Spin(*shop, mouse, rotationSpeedPC);
  } else if (touch && fingerMoved != 0.0f) {
    Spin(*shop, fingerMoved, rotationSpeedMobile);
  }
}

void SpinLogic::Spin(const ShopManager& shop, float movement, float speed) {
  if (!IsRotateAroundThis && shop.IsGunShowRoom && !shop.IsCharacterShowRoom) {
    // About the world's downward axis through the gun's own place: a turn in place.
    transform().SetRotation(engine::math::AngleAxis(movement * speed, -engine::math::kUp) * transform().Rotation());
    return;
  }
  if (!IsRotateAroundThis || !shop.IsCharacterShowRoom || shop.IsGunShowRoom) return;
  engine::Camera* camera = engine::Camera::Main(world());
  if (!camera) return;
  const engine::Quaternion turn = engine::math::AngleAxis(movement * speed * kOrbitFactor, engine::math::kUp);
  engine::Transform& eye = camera->transform();
  const engine::Vector3 centre = transform().Position();
  eye.SetPosition(centre + turn * (eye.Position() - centre));
  eye.SetRotation(turn * eye.Rotation());
}

bool SpinLogic::PointerOnThis(const engine::Vector2& screen) const {
  const engine::Camera* camera = engine::Camera::Main(world());
  if (!camera) return false;
  const engine::Transform& eye = camera->transform();
  const engine::Vector3 seen = glm::inverse(eye.Rotation()) * (transform().Position() - eye.Position());
  if (seen.z <= 0.0f) return false;  // behind the camera
  const float halfHeight = std::tan(camera->fieldOfView * 0.5f * engine::math::kDeg2Rad);
  const float aspect = engine::kReferenceWidth / engine::kReferenceHeight;
  const float x = (seen.x / (seen.z * halfHeight * aspect) + 1.0f) * 0.5f * engine::kReferenceWidth;
  const float y = (seen.y / (seen.z * halfHeight) + 1.0f) * 0.5f * engine::kReferenceHeight;
  return glm::distance(engine::Vector2(x, y), screen) <= kGrabRadius;
}

}  // namespace dustup
