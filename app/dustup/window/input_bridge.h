#pragma once

#include <string>

#include "app/dustup/window/screen_state.h"
#include "platform/engine/input.h"
#include "platform/engine/ref.h"
#include "platform/engine/world.h"

namespace dustup::app::window {

// Turns a desktop's pointer and keys into the phone's input: the pointer's place turns
// the gyroscope (and moves the mouse look until the gyroscope takes over), a click is a
// tap on the screen and clicks the button or field under it, typed text goes into the
// field being edited. Points are in the reference screen's units.
class InputBridge {
 public:
  explicit InputBridge(engine::World& world) : world_(world) {}

  void PointerMoved(const engine::Vector2& point);
  void PointerPressed(const engine::Vector2& point);
  void PointerReleased(const engine::Vector2& point);
  // Pressed and released before the next frame.
  void Tap(const engine::Vector2& point);
  void KeyPressed(engine::KeyCode key);
  void KeyReleased(engine::KeyCode key);
  void TypeText(const std::string& utf8);

  // Call before every frame: hands the pointer's movement to the mouse look.
  void BeforeFrame();

  // What a click that landed on no button or field was over when it went down, once:
  // the next call returns null until another such click.
  engine::GameObject* TakeFreeClick();

  // The input field being typed into, if any.
  engine::GameObject* Focused() const { return focused_.get(); }
  const engine::Vector2& Pointer() const { return pointer_; }
  // What the screen shows and what takes the pointer: the window draws from it, and each
  // press reads it afresh, so a click lands only on what the player can see.
  ScreenState& Screen() { return screen_; }

 private:
  void Press(const engine::Vector2& point);
  void Release(const engine::Vector2& point);
  void EditKey(engine::KeyCode key);

  engine::World& world_;
  ScreenState screen_;
  engine::Vector2 pointer_{540.0f, 960.0f};
  engine::Vector2 moved_{0.0f};
  engine::Ref<engine::GameObject> pressed_;
  engine::Ref<engine::GameObject> pressed_over_;
  engine::Ref<engine::GameObject> free_click_;
  engine::Ref<engine::GameObject> focused_;
};

// The engine's pointer positions count from the bottom-left corner, y upwards.
engine::Vector2 ToEnginePointer(const engine::Vector2& referencePoint);

}  // namespace dustup::app::window
