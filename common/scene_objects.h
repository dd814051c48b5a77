#pragma once

#include <array>
#include <charconv>
#include <cmath>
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

// A number as the log lines and labels write it: the shortest digits that read back as
// the same value, never an exponent (9999999 is "9999999", 0.45f is "0.45").
template <class Number>
std::string ShortestDigits(Number value) {
  if (!std::isfinite(value)) return value != value ? "nan" : (value < 0 ? "-inf" : "inf");
  std::array<char, 400> out{};
  const auto written = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed);
  return std::string(out.data(), written.ptr);
}

inline std::string Decimal(float value) { return ShortestDigits(value); }
inline std::string Decimal(double value) { return ShortestDigits(value); }

}  // namespace dustup::scene_objects
