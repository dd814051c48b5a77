#include "platform/engine/input.h"

namespace dustup::engine {

float Input::GetAxis(const std::string& axis) const {
  auto it = axes_.find(axis);
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::PressKey(KeyCode key) {
  // Pressing a key that is already held raises no second down edge.
  if (held_.insert(key).second) down_.insert(key);
}

void Input::ReleaseKey(KeyCode key) {
  if (held_.erase(key) > 0) up_.insert(key);
}

void Input::TapKey(KeyCode key) {
  PressKey(key);
  release_after_frame_.insert(key);
}

void Input::PointerDown(const Vector2& position) {
  pointer_position_ = position;
  if (!pointer_held_) pointer_down_ = true;
  pointer_held_ = true;
}

void Input::PointerUp() {
  if (pointer_held_) pointer_up_ = true;
  pointer_held_ = false;
}

void Input::Tap(const Vector2& position) {
  PointerDown(position);
  pointer_release_after_frame_ = true;
}

void Input::EndFrame() {
  // Clear first: the queued releases below raise up edges that must survive into the next frame.
  down_.clear();
  up_.clear();
  pointer_down_ = false;
  pointer_up_ = false;
  // A tap's release is seen in the following frame, as a real finger lifts later.
  for (KeyCode key : release_after_frame_) ReleaseKey(key);
  release_after_frame_.clear();
  if (pointer_release_after_frame_) {
    PointerUp();
    pointer_release_after_frame_ = false;
  }
}

namespace {

std::uint32_t Bits(const std::set<KeyCode>& keys) {
  std::uint32_t bits = 0;
  for (KeyCode key : keys) bits |= 1u << static_cast<unsigned>(key);
  return bits;
}

std::set<KeyCode> Keys(std::uint32_t bits) {
  std::set<KeyCode> keys;
  for (unsigned i = 0; i <= static_cast<unsigned>(KeyCode::Mouse0); ++i) {
    if ((bits & (1u << i)) != 0) keys.insert(static_cast<KeyCode>(i));
  }
  return keys;
}

}  // namespace

bool Input::Snapshot::operator==(const Snapshot& o) const {
  return gyro.enabled == o.gyro.enabled && gyro.attitude == o.gyro.attitude &&
         gyro.rotationRateUnbiased == o.gyro.rotationRateUnbiased && acceleration == o.acceleration &&
         pointerPosition == o.pointerPosition && pointerHeld == o.pointerHeld && pointerDown == o.pointerDown &&
         pointerUp == o.pointerUp && pointerReleaseAfterFrame == o.pointerReleaseAfterFrame &&
         keysHeld == o.keysHeld && keysDown == o.keysDown && keysUp == o.keysUp &&
         keysReleaseAfterFrame == o.keysReleaseAfterFrame;
}

Input::Snapshot Input::Take() const {
  Snapshot s;
  s.gyro = gyro_;
  s.acceleration = acceleration_;
  s.pointerPosition = pointer_position_;
  s.pointerHeld = pointer_held_;
  s.pointerDown = pointer_down_;
  s.pointerUp = pointer_up_;
  s.pointerReleaseAfterFrame = pointer_release_after_frame_;
  s.keysHeld = Bits(held_);
  s.keysDown = Bits(down_);
  s.keysUp = Bits(up_);
  s.keysReleaseAfterFrame = Bits(release_after_frame_);
  return s;
}

void Input::Restore(const Snapshot& s) {
  gyro_ = s.gyro;
  acceleration_ = s.acceleration;
  pointer_position_ = s.pointerPosition;
  pointer_held_ = s.pointerHeld;
  pointer_down_ = s.pointerDown;
  pointer_up_ = s.pointerUp;
  pointer_release_after_frame_ = s.pointerReleaseAfterFrame;
  held_ = Keys(s.keysHeld);
  down_ = Keys(s.keysDown);
  up_ = Keys(s.keysUp);
  release_after_frame_ = Keys(s.keysReleaseAfterFrame);
}

}  // namespace dustup::engine
