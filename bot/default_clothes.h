#pragma once

#include <string>

#include "backend/play_fab_manager.h"
#include "shop/local_player_inventory.h"
#include "shop/shop_data.h"

namespace dustup::bot {

// Until the player record restores what a player last wore, a phone that has never been
// dressed wears the title's default clothes, as a new player in the shop would. Call it
// with the phone's World current, once its catalogs are read.
inline void WearDefaultClothesWhenUndressed() {
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  const ShopData* catalog = ShopData::instance();
  const PlayFabManager* backend = PlayFabManager::instance();
  if (!inventory || !catalog || !backend) return;
  using Part = ShopData::CustomizationPartType;
  const bool female = backend->SelectedGender == "Female";
  auto wear = [&](item_records::PartRef& slot, const std::string& male, const std::string& woman, Part type) {
    if (slot && !slot->itemID.empty()) return;
    if (auto part = catalog->GetCustomizationPartWithID(female ? woman : male, type)) slot = part;
  };
  wear(inventory->CurrentSelectedHat, backend->DefaultHatMaleItemID, backend->DefaultHatFemaleItemID, Part::Hats);
  wear(inventory->CurrentSelectedHead, backend->DefaultHeadMaleItemID, backend->DefaultHeadFemaleItemID, Part::Heads);
  wear(inventory->CurrentSelectedShirt, backend->DefaultShirtMaleItemID, backend->DefaultShirtFemaleItemID,
       Part::Shirts);
  wear(inventory->CurrentSelectedPants, backend->DefaultPantsMaleItemID, backend->DefaultPantsFemaleItemID,
       Part::Pants);
  wear(inventory->CurrentSelectedBoot, backend->DefaultBootsMaleItemID, backend->DefaultBootsFemaleItemID,
       Part::Boots);
}

}  // namespace dustup::bot
