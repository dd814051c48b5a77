/*
 * Turns scripted presses into held states and one-frame edges for the game to read; EndFrame
 * clears the edges, then carries out the releases that taps queued.
 */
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

}  // namespace dustup::engine
