#pragma once

#include <cmath>
#include <string>

#include "app/dustup/window/play_session.h"
#include "app/dustup/window/pointer_gyro.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui.h"

namespace dustup::app_test {

// A person at the desktop with only a mouse: clicks the buttons the duel puts up, moves
// the pointer down when the game asks for the draw, then moves it until the crosshair
// sits on the opponent's chest and clicks. It sees what a person sees: the screen's
// objects and where the opponent stands.
class MousePlayer {
 public:
  explicit MousePlayer(app::window::PlaySession& session) : session_(session) {}

  void BeforeFrame() {
    engine::World& world = session_.world();
    if (Showing("Crosshair")) return Aim();
    if (Showing("TiltDeviceToDraw") || Showing("DrawYourGunNowText")) {
      return session_.input().PointerMoved({540.0f, 1620.0f});  // some 48 degrees down
    }
    for (const char* button : {"StartGameButton", "ReadyButton", "ContinueButton"}) {
      if (Showing(button) && world.Time() - last_click_ > 0.5) return Click(button);
    }
  }

  int Clicks() const { return clicks_; }
  int Shots() const { return shots_; }

 private:
  bool Showing(const std::string& name) const {
    engine::GameObject* object = session_.world().Find(name);
    return object && object->GetComponent<engine::RectTransform>();
  }

  void Click(const std::string& name) {
    engine::GameObject* object = session_.world().Find(name);
    session_.input().Tap(engine::ReferenceRect(*object).Center());
    last_click_ = session_.world().Time();
    ++clicks_;
  }

  // The opponent's chest: of the fighters' chests, the one away from the camera.
  const engine::GameObject* Target(const engine::Vector3& eye) const {
    for (engine::GameObject* part : session_.world().FindGameObjectsWithTag("Target")) {
      if (part->name() == "Chest" && glm::distance(part->transform().Position(), eye) > 3.0f) return part;
    }
    return nullptr;
  }

  void Aim() {
    engine::World& world = session_.world();
    const engine::Camera* camera = engine::Camera::Main(world);
    if (!camera) return;
    const engine::Vector3 eye = camera->transform().Position();
    const engine::GameObject* target = Target(eye);
    if (!target) return;
    const engine::Vector3 local = glm::inverse(camera->transform().Rotation()) * (target->transform().Position() - eye);
    const float yaw = std::atan2(local.x, local.z) * engine::math::kRad2Deg;
    const float pitch = -std::atan2(local.y, std::hypot(local.x, local.z)) * engine::math::kRad2Deg;
    using app::window::PointerGyro;
    engine::Vector2 pointer = session_.input().Pointer();
    pointer.x += yaw / (2.0f * PointerGyro::kYawRange) * engine::kReferenceWidth * 0.8f;
    pointer.y += pitch / (2.0f * PointerGyro::kPitchRange) * engine::kReferenceHeight * 0.8f;
    session_.input().PointerMoved(pointer);
    if (std::hypot(yaw, pitch) < 0.5f && world.Time() - last_click_ > 0.4) {
      session_.input().Tap(pointer);
      last_click_ = world.Time();
      ++clicks_;
      ++shots_;
    }
  }

  app::window::PlaySession& session_;
  double last_click_ = -1e9;
  int clicks_ = 0;
  int shots_ = 0;
};

}  // namespace dustup::app_test
