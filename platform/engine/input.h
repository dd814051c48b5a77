#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/engine/math.h"

namespace dustup::engine {

enum class KeyCode { None, Escape, Space, Return, Backspace, B, D, F, R, A, S, W, Mouse0 };

// The phone's input for one frame, scriptable: a bot or a test sets it before a frame,
// the game reads it during the frame. "Went down/up this frame" flags clear at the end
// of every frame; held states stay until released.
class Input {
 public:
  struct Gyroscope {
    bool enabled = false;
    Quaternion attitude{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 rotationRateUnbiased{0.0f};
  };

  // Reading, as the game does.
  bool GetKey(KeyCode key) const { return held_.count(key) > 0; }
  bool GetKeyDown(KeyCode key) const { return down_.count(key) > 0; }
  bool GetKeyUp(KeyCode key) const { return up_.count(key) > 0; }
  bool GetMouseButton(int button) const { return button == 0 && pointer_held_; }
  bool GetMouseButtonDown(int button) const { return button == 0 && pointer_down_; }
  bool GetMouseButtonUp(int button) const { return button == 0 && pointer_up_; }
  const Vector2& MousePosition() const { return pointer_position_; }
  int TouchCount() const { return pointer_held_ ? 1 : 0; }
  float GetAxis(const std::string& axis) const;
  Gyroscope& gyro() { return gyro_; }
  const Gyroscope& gyro() const { return gyro_; }
  const Vector3& Acceleration() const { return acceleration_; }

  // Scripting, as a bot or a test does.
  void PressKey(KeyCode key);
  void ReleaseKey(KeyCode key);
  void TapKey(KeyCode key);  // down and up within the coming frame
  void PointerDown(const Vector2& position);
  void PointerUp();
  void Tap(const Vector2& position);  // down and up within the coming frame
  void SetAxis(const std::string& axis, float value) { axes_[axis] = value; }
  void SetAcceleration(const Vector3& a) { acceleration_ = a; }

  // Called by the World after every frame.
  void EndFrame();

  // What a frame reads, all of it, so a recorded frame can be set again exactly.
  struct Snapshot {
    Gyroscope gyro;
    Vector3 acceleration{0.0f, -1.0f, 0.0f};
    Vector2 pointerPosition{0.0f};
    bool pointerHeld = false, pointerDown = false, pointerUp = false, pointerReleaseAfterFrame = false;
    std::uint32_t keysHeld = 0, keysDown = 0, keysUp = 0, keysReleaseAfterFrame = 0;  // bit per KeyCode
    bool operator==(const Snapshot& other) const;
  };
  Snapshot Take() const;
  void Restore(const Snapshot& snapshot);

 private:
  std::set<KeyCode> held_, down_, up_, release_after_frame_;
  bool pointer_held_ = false;
  bool pointer_down_ = false;
  bool pointer_up_ = false;
  bool pointer_release_after_frame_ = false;
  Vector2 pointer_position_{0.0f};
  std::map<std::string, float> axes_;
  Gyroscope gyro_;
  Vector3 acceleration_{0.0f, -1.0f, 0.0f};
};

}  // namespace dustup::engine
