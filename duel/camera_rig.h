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

}  // namespace dustup
