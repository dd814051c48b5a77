#pragma once

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

// Small helpers shared by the backend component's source files.
namespace dustup::play_fab_support {

inline void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

inline void SetLabel(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (label) label->text = text;
}

}  // namespace dustup::play_fab_support
