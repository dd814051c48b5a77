#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace dustup::engine {

class World;

// A text label. `font` names the font asset (the game switches between an English and
// an Arabic one).
class Text : public Component {
 public:
  std::string text;
  std::string font = "English";
  glm::vec4 color{1.0f};
  std::string_view ClassName() const override { return "Text"; }
};

// An image; a filled image shows `fillAmount` of itself (health bars, the stopwatch).
class Image : public Component {
 public:
  std::string sprite;
  float fillAmount = 1.0f;
  glm::vec4 color{1.0f};
  std::string_view ClassName() const override { return "Image"; }
};

// A button: a click runs its bound handlers while it is interactable and active.
class Button : public Component {
 public:
  bool interactable = true;
  std::vector<std::function<void()>> onClick;

  void AddListener(std::function<void()> handler) { onClick.push_back(std::move(handler)); }
  // False when the button cannot be clicked now.
  bool Click();
  std::string_view ClassName() const override { return "Button"; }
};

// A text entry field; `onEndEdit` runs when the player confirms the text.
class InputField : public Component {
 public:
  std::string text;
  int characterLimit = 0;  // 0: no limit
  std::vector<std::function<void(const std::string&)>> onEndEdit;

  void SetTextAndSubmit(const std::string& value);
  std::string_view ClassName() const override { return "InputField"; }
};

// A scroll view's position, 1 at the top and 0 at the bottom.
class ScrollRect : public Component {
 public:
  float verticalNormalizedPosition = 1.0f;
  std::string_view ClassName() const override { return "ScrollRect"; }
};

// A camera. The one tagged "MainCamera" is the main camera.
class Camera : public Component {
 public:
  float fieldOfView = 60.0f;
  std::string_view ClassName() const override { return "Camera"; }
  static Camera* Main(World& world);
};

// Presses the active button on the object with this name, as a player's tap would.
// False (and a log line) when there is none or it cannot be clicked.
bool PressButton(World& world, const std::string& objectName);

}  // namespace dustup::engine
