#pragma once

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace dustup::bound_button {

// A button under `parent` whose click runs one method of `target`, with the target's
// World current (a click may come from a test or the renderer, outside any frame).
// Nothing runs once the target is gone.
template <class T>
engine::Button& Make(engine::World& world, const std::string& name, engine::GameObject& parent, T& target,
                     void (T::*method)()) {
  engine::Button& button = world.CreateGameObject(name, &parent).AddComponent<engine::Button>();
  engine::Ref<T> ref = target.template RefTo<T>();
  button.AddListener([ref, method] {
    T* live = ref.get();
    if (!live) return;
    engine::World::Scope scope(live->world());
    (live->*method)();
  });
  return button;
}

// A text label under `parent`.
inline engine::Text& Label(engine::World& world, const std::string& name, engine::GameObject& parent) {
  return world.CreateGameObject(name, &parent).AddComponent<engine::Text>();
}

}  // namespace dustup::bound_button
