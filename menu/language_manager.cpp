/*
 * Shows one of two sets of text objects and hides the other, by the phone's language at start.
 */
#include "menu/language_manager.h"

#include "common/scene_objects.h"
#include "platform/engine/world.h"

namespace dustup {

void LanguageManager::ShowArabic(bool arabic) {
  for (const auto& text : ArabicTexts) scene_objects::Show(text, arabic);
  for (const auto& text : EnglishTexts) scene_objects::Show(text, !arabic);
}

void LanguageManager::UpdateLanguage() { ShowArabic(world().IsArabic()); }

void LanguageManager::SwitchLanguage() {
  // The first English text stands for its whole set: if it shows, the swap goes to Arabic; an
  // empty list or null first entry leads to English.
  const bool englishShown = !EnglishTexts.empty() && EnglishTexts.front() && EnglishTexts.front()->activeSelf();
  ShowArabic(englishShown);
}

}  // namespace dustup
