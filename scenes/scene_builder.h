#pragma once

#include <string>

#include "platform/engine/animator.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/collider.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace dustup::scenes {

// Small helpers that read like a scene file: named objects under parents, labels,
// images and buttons, most of them hidden until the game shows them.
class SceneBuilder {
 public:
  explicit SceneBuilder(engine::World& world) : world_(world) {}

  engine::GameObject& Object(const std::string& name, engine::GameObject* parent = nullptr,
                             bool active = true);
  engine::GameObject& At(const std::string& name, const engine::Vector3& position,
                         const engine::Vector3& euler = engine::Vector3(0.0f),
                         engine::GameObject* parent = nullptr);
  engine::Text& Label(const std::string& name, const std::string& text, engine::GameObject* parent,
                      bool active = true);
  engine::Image& Picture(const std::string& name, engine::GameObject* parent, bool active = true);
  engine::Button& Button(const std::string& name, engine::GameObject* parent, bool active = true);
  engine::BoxCollider& Box(const std::string& name, const engine::Vector3& position,
                           const engine::Vector3& size, const std::string& tag,
                           engine::GameObject* parent = nullptr);

  engine::World& world() { return world_; }

 private:
  engine::World& world_;
};

// A clip the trigger of the same name starts, whose end calls `method` on the object's
// components (none: no call). The menu's slides and panels are made of these.
void AddSlide(engine::Animator& animator, const std::string& trigger, float seconds, const std::string& method = {});

// The object's animator, made when it has none yet.
engine::Animator& AnimatorOf(engine::GameObject& object);

// The models of the customization lists' entries, one for parts and one for guns.
inline constexpr const char* kCustomizationPartEntry = "UI/CustomizationPartEntry";
inline constexpr const char* kCustomizationGunEntry = "UI/CustomizationGunEntry";

// The ref of an object a builder made.
inline engine::Ref<engine::GameObject> RefOf(engine::GameObject& object) { return object.ref(); }

template <class T>
engine::Ref<T> RefOf(T& component) {
  return component.template RefTo<T>();
}

}  // namespace dustup::scenes
