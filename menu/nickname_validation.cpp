/*
 * Shows the text that fits the error and hides the other before opening the box, so the text of an
 * earlier error does not linger.
 */
#include "menu/nickname_validation.h"

#include "common/scene_objects.h"

namespace dustup {

using scene_objects::Show;

void NicknameValidation::DisplayErrorPopup(ErrorType _error) {
  if (_error == ErrorType::Exist) {
    Show(ExistErrorObject, true);
    Show(LengthErrorObject, false);
  } else if (_error == ErrorType::Length) {
    Show(LengthErrorObject, true);
    Show(ExistErrorObject, false);
  }
  Show(ErrorPopup, true);
}

}  // namespace dustup
