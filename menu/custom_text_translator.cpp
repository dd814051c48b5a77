/*
 * Picks the label's font by the phone's language and switches the Arabic text component on or off
 * to match; an object without that component is left untouched.
 */
#include "menu/custom_text_translator.h"

#include "menu/set_arabic_text_example.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace dustup {

void CustomTextTranslator::Start() {
  auto* arabicText = gameObject().GetComponent<SetArabicTextExample>();
  if (!arabicText) return;
  const bool arabic = world().IsArabic();
  if (auto* label = gameObject().GetComponent<engine::Text>()) label->font = arabic ? ArabicFont : EnglishFont;
  arabicText->SetEnabled(arabic);
}

}  // namespace dustup
