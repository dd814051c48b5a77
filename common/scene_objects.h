#pragma once

#include <sstream>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup::scene_objects {

// Small steps every screen-driving component takes on scene references the scene may
// have left unset.

// Shows or hides a scene object.
inline void Show(const engine::Ref<engine::GameObject>& object, bool visible) {
  if (object) object->SetActive(visible);
}

inline void SetLabel(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (label) label->text = text;
}

// A number as the log lines and labels write it: the shortest form that reads back.
inline std::string Decimal(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace dustup::scene_objects
