#include "shop/currency_animations.h"

#include <string>

#include "menu/ui_manager.h"

namespace dustup::currency_animations {

namespace {

void Play(const UIManager::Object& object, const std::string& text) {
  if (!object) return;
  if (auto* label = object->GetComponent<engine::Text>()) label->text = text;
  object->SetActive(true);
}

}  // namespace

void CurrencyDropAnimation(UIManager* ui, int _amount, item_records::CurrencyType _type) {
  if (!ui) return;
  Play(_type == item_records::CurrencyType::Gold ? ui->GoldCashDrop : ui->SilverCashDrop, std::to_string(_amount));
}

void CurrencyAdditionAnimation(UIManager* ui, int _amount, item_records::CurrencyType _type) {
  if (!ui) return;
  // The sign as a char: GCC 12 at -O3 reports a false -Wrestrict for a one-letter string
  // literal put in front of a temporary string.
  Play(_type == item_records::CurrencyType::Gold ? ui->GoldCashAddition : ui->SilverCashAddition,
       '+' + std::to_string(_amount));
}

}  // namespace dustup::currency_animations
