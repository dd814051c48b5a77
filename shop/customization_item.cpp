/*
 * Carries one entry of the customization list from its data to the screen and on to the backend.
 * FillData copies the record in and UpdateUI redraws from the fields, so the other methods change
 * a field first and then call it. A tap goes through ShowItem, which outlines the entry and
 * previews its totals. A purchase goes to the backend, and PurchaseSuccessCallback marks the entry
 * as owned. SelectItem puts the entry's impact into the shared LocalPlayerInventory, sends that
 * inventory's values, then moves the selected mark here.
 */
#include "shop/customization_item.h"

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "menu/ui_manager.h"
#include "shop/character_parts_manager.h"
#include "shop/customizaion_selection_manager.h"
#include "shop/inventory_records.h"
#include "shop/local_player_inventory.h"
#include "shop/shop_data.h"
#include "shop/shop_manager.h"

namespace dustup {

namespace {

using scene_objects::SetLabel;
using scene_objects::Show;
using PartType = item_records::CustomizationPartType;

// Entries share this one label, so the last entry to redraw decides which name stays on it.
void ShowItemName(const std::string& name) {
  if (ShopManager* shop = ShopManager::instance()) SetLabel(shop->ItemDisplayNameText, name);
}

}  // namespace

std::string CustomizationItem::ShortcutOf(CustomizationPartType type) {
  switch (type) {
    case PartType::Hats: return "CHID";
    case PartType::Heads: return "CHDID";
    case PartType::Shirts: return "CSID";
    case PartType::Pants: return "CPID";
    case PartType::Boots: return "CBID";
    case PartType::Guns: return "CGID";
  }
  return {};
}

std::string CustomizationItem::CatalogOf(CustomizationPartType type) {
  switch (type) {
    case PartType::Hats: return "Hats";
    case PartType::Heads: return "Heads";
    case PartType::Shirts: return "Shirts";
    case PartType::Pants: return "Pants";
    case PartType::Boots: return "Boots";
    // The gun catalog is spelled in lower case, unlike the others, and PurchaseItem passes it on
    // exactly as written.
    case PartType::Guns: return "guns";
  }
  return {};
}

void CustomizationItem::FillData(const std::string& _itemID, const std::string& _displayName,
                                 const std::string& _itemSprite, int _impact, CustomizationPartType _type,
                                 item_records::CurrencyType _currencyType, std::uint32_t _price, bool _isPurchased,
                                 bool _isSelected) {
  ItemID = _itemID;
  DisplayName = _displayName;
  ItemSprite = _itemSprite;
  Impact = _impact;
  Type = _type;
  CurrencyType = _currencyType;
  Price = _price;
  IsPurchased = _isPurchased;
  IsSelected = _isSelected;
  UpdateUI();
}

void CustomizationItem::UpdateUI() {
  // For a part the label first goes back to the player's own name; an outlined entry overwrites it
  // below. A gun that is not outlined leaves the label as it was.
  if (Type != PartType::Guns) {
    const PlayFabManager* backend = PlayFabManager::instance();
    ShowItemName(backend ? backend->PlayerDisplayName : "");
  }
  if (!ItemSprite.empty() && ItemImage) ItemImage->sprite = ItemSprite;
  Show(DifferenceObject, Impact > 0);
  Show(GreenSquare, true);
  SetLabel(HealthAmountText, std::to_string(Impact));
  // An entry that is not outlined stops here, so it touches neither the previewed totals nor the
  // buttons.
  if (!IsOutlined) {
    Show(SelectedOutline, false);
    return;
  }
  Show(SelectedOutline, true);
  ShowItemName(DisplayName);
  if (CustomizaionSelectionManager* screen = CustomizaionSelectionManager::instance()) screen->ApplyDifference(Type, Impact);
  ShowButtons();
}

// Both paths set all four buttons, so none is left over from an earlier state. An owned entry
// shows select or selected, an unowned one the buy button of its currency.
void CustomizationItem::ShowButtons() {
  if (IsPurchased) {
    Show(PurchaseGoldButton, false);
    Show(PurchaseSilverButton, false);
    Show(SelectButton, !IsSelected);
    Show(SelectedButton, IsSelected);
    return;
  }
  // Unlike the carousel, a free part that is not owned shows a buy button priced 0.
  const bool gold = CurrencyType == item_records::CurrencyType::Gold;
  Show(PurchaseGoldButton, gold);
  Show(PurchaseSilverButton, !gold);
  Show(SelectButton, false);
  Show(SelectedButton, false);
  SetLabel(gold ? GoldPriceText : SilverPriceText, std::to_string(Price));
}

void CustomizationItem::ShowItem() {
  world().log().Log("ButtonPressed");
  if (CharacterPartsManager* character = CharacterPartsManager::instance()) character->ShowItemForDisplay(ItemID, Type);
  // Must be set before UpdateUI, which would otherwise hide the outline and return before the
  // preview and the buttons.
  IsOutlined = true;
  CurrentCustomizationShortcut = ShortcutOf(Type);
  UpdateUI();
  if (UIManager* ui = UIManager::instance()) Show(ui->SelectionAndBuyButtonsParents, true);
  if (CustomizaionSelectionManager* screen = CustomizaionSelectionManager::instance()) screen->UpdateOutline(this);
}

void CustomizationItem::PurchaseItem() {
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  if (!inventory) return;
  UIManager* ui = UIManager::instance();
  // The check uses the locally held balance: 499 against a price of 500 opens the popup of that
  // currency and sends nothing.
  if (!inventory->CanAfford(CurrencyType, Price)) {
    world().log().Log("Not Enough Currency");
    if (ui && CurrencyType == item_records::CurrencyType::Gold) ui->DisplayNotEnoughGoldPopup();
    else if (ui) ui->DisplayNotEnoughSilverPopup();
    return;
  }
  if (ui) Show(ui->SemiFullLoading, true);
  const std::string catalog = CatalogOf(Type);
  world().log().Log("Purchase Item with ID: " + ItemID + " Catalog: " + catalog);
  if (PlayFabManager* backend = PlayFabManager::instance()) {
    // IsPurchased stays false here; it changes only in PurchaseSuccessCallback.
    backend->PurchaseItem(catalog, ItemID, static_cast<int>(Price), CurrencyType, gameObject().ref());
  }
}

void CustomizationItem::PurchaseSuccessCallback() {
  IsPurchased = true;
  // If the entry is still outlined, this swaps its buy button for the select button; otherwise the
  // buttons wait for the next tap.
  UpdateUI();
}

// Assigns instead of adding, so selecting the same item twice does not count it twice.
void CustomizationItem::ApplyToInventory() {
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  if (!inventory) return;
  inventory_records::HealthPoints& hp = inventory->CurrentPlayerHP;
  switch (Type) {
    case PartType::Hats: hp.HatsAmount = Impact; break;
    case PartType::Shirts: hp.ShirtsAmount = Impact; break;
    case PartType::Pants: hp.PantsAmount = Impact; break;
    case PartType::Boots: hp.BootsAmount = Impact; break;
    case PartType::Guns: inventory->CurrentTotalDamage = Impact; break;
    // HealthPoints has no member for heads, so a head changes neither health nor damage.
    case PartType::Heads: break;
  }
}

void CustomizationItem::SelectItem() {
  world().log().Log(CurrentCustomizationShortcut);
  // Has to come before the write is built, because the values below are read back from the
  // inventory. With 250 in each slot, a hat of 400 makes "Health" 1150.
  ApplyToInventory();
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  PlayFabManager* backend = PlayFabManager::instance();
  if (inventory && backend) {
    std::map<std::string, std::string> write{
        {"HP", inventory_records::ToJsonText(inventory->CurrentPlayerHP)},
        {"Health", std::to_string(inventory->GetTotalHealth())},
        {"Damage", std::to_string(inventory->CurrentTotalDamage)}};
    // An entry selected without being tapped first has no key yet; its slot's is the one.
    write[CurrentCustomizationShortcut.empty() ? ShortcutOf(Type) : CurrentCustomizationShortcut] = ItemID;
    backend->UpdateUserData(write);
  }
  if (CharacterPartsManager* character = CharacterPartsManager::instance()) character->SelectItem(ItemID, Type);
  CustomizaionSelectionManager* screen = CustomizaionSelectionManager::instance();
  if (screen) {
    screen->UpdateTotalHealthAmountUI();
    screen->UpdateTotalDamageAmountUI();
  }
  if (ShopData* shop = ShopData::instance()) {
    for (const auto& entry : shop->CustomizaionsItemsList) {
      auto* item = entry ? entry->GetComponent<CustomizationItem>() : nullptr;
      if (!item) continue;
      // The list may hold this entry too, which is why its own mark is set only after the loop.
      item->IsSelected = false;
      item->UpdateUI();
    }
  }
  IsSelected = true;
  // Comes last because the redraws above can reset the shared name label; an outlined entry puts
  // its own name back here.
  UpdateUI();
}

}  // namespace dustup
