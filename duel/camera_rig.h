#pragma once

#include "platform/engine/game_object.h"

namespace dustup {

// The camera's controls (gyroscope look, mouse look) sit on the camera's object or on
// one of its parents, depending on how the rig is built; look for them on both.
template <class T>
T* FindOnObjectOrParents(engine::GameObject& object) {
  for (engine::Transform* t = &object.transform(); t; t = t->Parent()) {
    if (T* found = t->gameObject().GetComponent<T>()) return found;
  }
  return nullptr;
}

// The scene stands the fighter's view (the main camera and the draw spot low in front of
// it) at `from`. A phone whose fighter stands elsewhere carries the view there with the
// same offsets, turned as `to` is turned, and the looks start from the new heading.
void MoveFighterView(engine::World& world, const engine::Transform& from, const engine::Transform& to);

}  // namespace dustup
