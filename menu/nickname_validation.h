#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace dustup::engine {
class GameObject;
}

namespace dustup {

// On the display-name popup: the error box and which of its two texts shows.
class NicknameValidation : public engine::Component {
 public:
  enum class ErrorType { Length = 0, Exist = 1, none = 2 };

  engine::Ref<engine::GameObject> LengthErrorObject, ExistErrorObject, ErrorPopup;

  void DisplayErrorPopup(ErrorType _error);
  std::string_view ClassName() const override { return "NicknameValidation"; }
};

}  // namespace dustup
