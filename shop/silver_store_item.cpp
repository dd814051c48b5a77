/*
 * Checks a store offer and the player's gold, then asks the backend to convert gold to silver.
 */
#include "shop/silver_store_item.h"

#include <string>

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "menu/ui_manager.h"
#include "shop/local_player_inventory.h"

namespace dustup {

// The sign check must precede the cast to unsigned, where -1 would turn into 4294967295. A missing
// inventory is treated like too little gold. The balances are not changed here.
void SilverStoreItem::BuySilver() {
  if (GoldAmount <= 0 || SilverAmount <= 0) {
    // A mistyped offer must not give silver for nothing or take gold for nothing.
    world().log().Log("BuySilver: the offer of " + std::to_string(GoldAmount) + " gold for " +
                      std::to_string(SilverAmount) + " silver is not sold");
    return;
  }
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  UIManager* ui = UIManager::instance();
  if (!inventory || !inventory->CanAfford(item_records::CurrencyType::Gold, static_cast<std::uint32_t>(GoldAmount))) {
    if (ui) scene_objects::Show(ui->NotEnoughGoldPopup, true);
    return;
  }
  if (ui) scene_objects::Show(ui->SemiFullLoading, true);
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->ConvertGoldToSilver(GoldAmount, SilverAmount);
}

}  // namespace dustup
