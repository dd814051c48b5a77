#pragma once

#include <cstdint>
#include <string>

#include "common/item_records.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup {

// One entry of the customization screen's list: a copy of an entry template showing one
// part (or gun) with its icon, its health (or damage) and its price or selection state.
// Tapping it tries the item on and previews the totals.
class CustomizationItem : public engine::Component {
 public:
  using Object = engine::Ref<engine::GameObject>;
  using Label = engine::Ref<engine::Text>;
  using CustomizationPartType = item_records::CustomizationPartType;

  engine::Ref<engine::Image> ItemImage;
  std::string ItemID;
  std::string DisplayName;
  std::string ItemSprite;  // the icon's resource, empty when it has none
  CustomizationPartType Type = CustomizationPartType::Hats;
  item_records::CurrencyType CurrencyType = item_records::CurrencyType::Cash;
  std::uint32_t Price = 0;
  int Impact = 0;
  Label SilverPriceText, GoldPriceText, HealthAmountText;
  Object PurchaseSilverButton, PurchaseGoldButton, SelectButton, SelectedButton;
  Object SelectedOutline, DifferenceObject, GreenSquare;
  bool IsPurchased = false;
  bool IsSelected = false;
  bool IsOutlined = false;

  void FillData(const std::string& _itemID, const std::string& _displayName, const std::string& _itemSprite, int _impact,
                CustomizationPartType _type, item_records::CurrencyType _currencyType, std::uint32_t _price,
                bool _isPurchased, bool _isSelected);
  void UpdateUI();
  void ShowItem();
  void PurchaseItem();
  void PurchaseSuccessCallback();
  void SelectItem();

  // The player-data key of a slot ("CHID" … "CGID") and the catalog it is bought from
  // ("Hats" … "guns"); empty for any other value.
  static std::string ShortcutOf(CustomizationPartType type);
  static std::string CatalogOf(CustomizationPartType type);

  std::string_view ClassName() const override { return "CustomizationItem"; }

 private:
  void ShowButtons();
  void ApplyToInventory();

  std::string CurrentCustomizationShortcut;
};

}  // namespace dustup
