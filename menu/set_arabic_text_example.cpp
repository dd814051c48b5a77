/*
 * Writes the component's Arabic text, shaped, into its object's label; without a label nothing
 * happens.
 */
#include "menu/set_arabic_text_example.h"

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace dustup {

void SetArabicTextExample::FixCustom() {
  if (auto* label = gameObject().GetComponent<engine::Text>()) label->text = world().Shape(text);
}

}  // namespace dustup
