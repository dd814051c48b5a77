#pragma once

#include <string>

#include "platform/engine/component.h"

namespace dustup {

// On a label that has an Arabic text: the font of the phone's language, and the Arabic
// text shaped in only on an Arabic phone.
class CustomTextTranslator : public engine::Component {
 public:
  std::string ArabicFont = "Arabic";
  std::string EnglishFont = "English";

  std::string_view ClassName() const override { return "CustomTextTranslator"; }

 protected:
  void Start() override;
};

}  // namespace dustup
