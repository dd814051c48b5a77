#pragma once

#include <typeindex>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace dustup {

// The game's rule for its components: one live instance per World, reachable through
// the class-wide instance(); a second copy destroys its own object when it is created.
// Derive as `class X : public SingleInstance<X>` and put start-up work in AwakeInstance.
template <class T>
class SingleInstance : public engine::Component {
 public:
  static T* instance() {
    engine::World* world = engine::World::Current();
    return world ? static_cast<T*>(world->GetInstance(typeid(T))) : nullptr;
  }

 protected:
  void Awake() final {
    engine::World& w = world();
    engine::Component* live = w.GetInstance(typeid(T));
    if (live && live != this) {
      duplicate_ = true;
      w.Destroy(gameObject());
      return;
    }
    w.SetInstance(typeid(T), this);
    AwakeInstance();
  }

  void OnDestroy() final {
    if (duplicate_) return;
    if (world().GetInstance(typeid(T)) == this) world().SetInstance(typeid(T), nullptr);
    OnDestroyInstance();
  }

  virtual void AwakeInstance() {}
  virtual void OnDestroyInstance() {}

  bool IsDuplicate() const { return duplicate_; }

 private:
  bool duplicate_ = false;
};

}  // namespace dustup
