#pragma once

#include <string>

#include "platform/engine/component.h"

namespace dustup {

// On a text label: the label's Arabic content, shaped into the label whenever this
// component is enabled (labels cannot join or reorder Arabic themselves).
class SetArabicTextExample : public engine::Component {
 public:
  std::string text;
  bool IsInputField = false;

  // Shapes `text` into the label on this object now.
  void FixCustom();
  std::string_view ClassName() const override { return "SetArabicTextExample"; }

 protected:
  void OnEnable() override { FixCustom(); }
};

}  // namespace dustup
