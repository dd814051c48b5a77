#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"

namespace dustup::engine {

class World;

// A scene object: name, tag, active flag, transform and components. Objects belong to
// one World, which creates and destroys them; hold them in fields as Ref<GameObject>.
class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  GameObject(World& world, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  World& world() const { return world_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name);
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(const std::string& tag) const { return tag_ == tag; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);

  // Destroyed by the World (or waiting for the end of the frame to be).
  bool destroyed() const { return destroyed_ || destroy_pending_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(c);
    return ref;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    }
    return nullptr;
  }

  template <class T>
  Ref<T> GetComponentRef() const {
    for (const auto& c : components_) {
      if (auto t = std::dynamic_pointer_cast<T>(c); t && !c->destroyed_) return Ref<T>(t);
    }
    return {};
  }

  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !active_in_hierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.Children()) {
      if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }

  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) {
    if (!includeInactive && !active_in_hierarchy_) return;
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    }
    for (Transform* child : transform_.Children()) {
      child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
  }

  const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

  // Calls the named method on every component of this object that registers it
  // (animation clip events work this way). False when none does.
  bool SendMessage(std::string_view method);

  Ref<GameObject> ref() { return Ref<GameObject>(shared_from_this()); }

 private:
  friend class World;
  friend class Transform;

  void Attach(std::shared_ptr<Component> component);
  void OnParentChanged();
  void RefreshActiveInHierarchy();

  World& world_;
  std::uint64_t order_ = 0;  // creation order in its World
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_;
  std::vector<std::shared_ptr<Component>> components_;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool dont_destroy_on_load_ = false;
  bool destroy_pending_ = false;
  bool destroyed_ = false;
};

}  // namespace dustup::engine
