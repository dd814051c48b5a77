#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace dustup::engine {
class GameObject;
}

namespace dustup {

// A screen's texts in both languages: the set of the phone's language shows, and a
// language button swaps them.
class LanguageManager : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> ArabicTexts, EnglishTexts;

  void UpdateLanguage();
  void SwitchLanguage();
  std::string_view ClassName() const override { return "LanguageManager"; }

 protected:
  void Start() override { UpdateLanguage(); }

 private:
  void ShowArabic(bool arabic);
};

}  // namespace dustup
