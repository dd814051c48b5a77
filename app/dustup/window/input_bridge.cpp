#include "app/dustup/window/input_bridge.h"

#include "app/dustup/window/pointer_gyro.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui.h"

namespace dustup::app::window {

namespace {

// Mouse look reads its axes as a pointer's movement per frame, scaled as desktop mice are.
constexpr float kAxisPerUnit = 0.05f;

// Null for a null object too, so FieldOf(focused_.get()) also answers whether a field is being
// edited.
engine::InputField* FieldOf(engine::GameObject* object) {
  return object ? object->GetComponent<engine::InputField>() : nullptr;
}

// Drops the last letter, not the last byte, of UTF-8 text.
void DropLastLetter(std::string& text) {
  // Bytes of the form 10xxxxxx continue a letter, so popping goes on until its first byte is gone:
  // for C3 A9, A9 continues and C3 ends the loop.
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((byte & 0xC0u) != 0x80u) break;
  }
}

}  // namespace

engine::Vector2 ToEnginePointer(const engine::Vector2& p) { return {p.x, engine::kReferenceHeight - p.y}; }

void InputBridge::PointerMoved(const engine::Vector2& point) {
  // Several moves may come in one frame, so they add up; the difference has to be taken before
  // pointer_ changes.
  moved_ += point - pointer_;
  pointer_ = point;
  world_.input().gyro().attitude = PointerGyro::AttitudeAt(point);
}

void InputBridge::PointerPressed(const engine::Vector2& point) {
  PointerMoved(point);
  world_.input().PointerDown(ToEnginePointer(point));
  Press(point);
}

void InputBridge::Press(const engine::Vector2& point) {
  screen_.Update(world_);
  engine::GameObject* hit = screen_.HitTest(point);
  pressed_ = hit ? hit->ref() : engine::Ref<engine::GameObject>();
  engine::GameObject* over = screen_.TopmostAt(point);
  pressed_over_ = over ? over->ref() : engine::Ref<engine::GameObject>();
}

engine::GameObject* InputBridge::TakeFreeClick() {
  engine::GameObject* over = free_click_.get();
  free_click_ = {};
  return over;
}

void InputBridge::PointerReleased(const engine::Vector2& point) {
  PointerMoved(point);
  world_.input().PointerUp();
  Release(point);
}

void InputBridge::Tap(const engine::Vector2& point) {
  PointerMoved(point);
  world_.input().Tap(ToEnginePointer(point));
  Press(point);
  Release(point);
}

// A click lands when the pointer goes up over what it went down on, as on a touch screen.
void InputBridge::Release(const engine::Vector2& point) {
  engine::GameObject* pressed = pressed_.get();
  pressed_ = {};
  screen_.Update(world_);
  engine::GameObject* hit = screen_.HitTest(point);
  if (!pressed && !hit) free_click_ = pressed_over_;
  pressed_over_ = {};
  if (!pressed || hit != pressed) {
    if (!FieldOf(hit)) focused_ = {};
    return;
  }
  if (FieldOf(hit)) {
    focused_ = hit->ref();
    return;
  }
  focused_ = {};
  if (auto* button = hit->GetComponent<engine::Button>()) button->Click();
}

void InputBridge::KeyPressed(engine::KeyCode key) {
  if (FieldOf(focused_.get()) && (key == engine::KeyCode::Backspace || key == engine::KeyCode::Return)) {
    return EditKey(key);
  }
  // Letters typed into a field are text, not the game's keys.
  if (FieldOf(focused_.get()) && key != engine::KeyCode::Escape) return;
  world_.input().PressKey(key);
}

void InputBridge::KeyReleased(engine::KeyCode key) { world_.input().ReleaseKey(key); }

void InputBridge::EditKey(engine::KeyCode key) {
  engine::InputField* field = FieldOf(focused_.get());
  if (!field) return;
  if (key == engine::KeyCode::Backspace) {
    DropLastLetter(field->text);
    return;
  }
  // Focus is given up before submitting; further typing needs a new click on a field.
  focused_ = {};
  field->SetTextAndSubmit(field->text);
}

void InputBridge::TypeText(const std::string& utf8) {
  engine::InputField* field = FieldOf(focused_.get());
  if (!field || !field->isActiveAndEnabled()) return;
  std::string text = field->text + utf8;
  // A limit of 0 or less means none. Overflow is cut from the end in whole letters.
  if (field->characterLimit > 0) {
    while (static_cast<int>(text.size()) > field->characterLimit) DropLastLetter(text);
  }
  field->text = text;
}

void InputBridge::BeforeFrame() {
  // A move of 20 units to the right gives 1.0. Y is negated because points grow downwards.
  world_.input().SetAxis("Mouse X", moved_.x * kAxisPerUnit);
  world_.input().SetAxis("Mouse Y", -moved_.y * kAxisPerUnit);
  moved_ = engine::Vector2(0.0f);
  // A field that was hidden must not go on swallowing keys.
  if (engine::GameObject* focused = focused_.get(); focused && !focused->activeInHierarchy()) focused_ = {};
}

}  // namespace dustup::app::window
