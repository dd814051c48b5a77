#include "scenes/scene_builder.h"

namespace dustup::scenes {

engine::GameObject& SceneBuilder::Object(const std::string& name, engine::GameObject* parent, bool active) {
  engine::GameObject& object = world_.CreateGameObject(name, parent);
  // Set before Label, Picture or Button adds its component, so a hidden element receives that
  // component while already inactive.
  object.SetActive(active);
  return object;
}

engine::GameObject& SceneBuilder::At(const std::string& name, const engine::Vector3& position,
                                     const engine::Vector3& euler, engine::GameObject* parent) {
  engine::GameObject& object = Object(name, parent);
  object.transform().SetPosition(position);
  object.transform().SetEulerAngles(euler);
  return object;
}

engine::Text& SceneBuilder::Label(const std::string& name, const std::string& text,
                                  engine::GameObject* parent, bool active) {
  engine::Text& label = Object(name, parent, active).AddComponent<engine::Text>();
  label.text = text;
  return label;
}

engine::Image& SceneBuilder::Picture(const std::string& name, engine::GameObject* parent, bool active) {
  engine::Image& image = Object(name, parent, active).AddComponent<engine::Image>();
  // The object's name doubles as the sprite name, so renaming a picture also changes which sprite
  // it asks for.
  image.sprite = name;
  return image;
}

engine::Button& SceneBuilder::Button(const std::string& name, engine::GameObject* parent, bool active) {
  return Object(name, parent, active).AddComponent<engine::Button>();
}

engine::BoxCollider& SceneBuilder::Box(const std::string& name, const engine::Vector3& position,
                                       const engine::Vector3& size, const std::string& tag,
                                       engine::GameObject* parent) {
  // Goes through At, so a box starts active and unrotated.
  engine::GameObject& object = At(name, position, engine::Vector3(0.0f), parent);
  object.SetTag(tag);
  engine::BoxCollider& box = object.AddComponent<engine::BoxCollider>();
  box.size = size;
  return box;
}

void AddSlide(engine::Animator& animator, const std::string& trigger, float seconds, const std::string& method) {
  engine::AnimationClip clip{trigger, seconds, false, {}};
  if (!method.empty()) clip.events.push_back({seconds, method});
  animator.clips[trigger] = clip;
  animator.triggerClips[trigger] = trigger;
}

engine::Animator& AnimatorOf(engine::GameObject& object) {
  auto* animator = object.GetComponent<engine::Animator>();
  return animator ? *animator : object.AddComponent<engine::Animator>();
}

}  // namespace dustup::scenes
