#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/method_table.h"
#include "platform/engine/ref.h"

namespace dustup::engine {

class GameObject;
class Transform;
class World;

// A behaviour on a scene object. The World drives the lifecycle: Awake once when the
// object is first active, OnEnable/OnDisable with activation, Start once before the
// first Update, Update and LateUpdate every frame while active and enabled, OnDestroy
// when the object goes. Components never throw out of these; the World also catches.
class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *game_object_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Scheduled calls by method name, on this component, in World seconds.
  void Invoke(std::string_view method, float delay);
  void InvokeRepeating(std::string_view method, float delay, float period);
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking(std::string_view method) const;

  // Calls one of this class's registered methods now. False (and a log line) when the
  // class has no method of that name.
  bool CallMethod(std::string_view method);

  // The methods callable by name; classes with scheduled calls or clip events override.
  virtual const MethodTable* Methods() const { return nullptr; }
  // The class name used in log lines about this component.
  virtual std::string_view ClassName() const { return "Component"; }

  template <class T>
  Ref<T> RefTo() {
    return Ref<T>(std::static_pointer_cast<T>(shared_from_this()));
  }

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // A class that keeps these has nothing to do each frame: the first call tells the World,
  // which then leaves the component out of its frames.
  virtual void Update() { updates_ = false; }
  virtual void LateUpdate() { late_updates_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class World;

  GameObject* game_object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool on_enable_called_ = false;  // OnEnable ran and its OnDisable has not yet
  bool destroyed_ = false;
  bool updates_ = true;       // false once its class is known to have no Update
  bool late_updates_ = true;  // the same for LateUpdate
  std::uint64_t order_ = 0;  // creation order in its World
};

}  // namespace dustup::engine
