/*
 * Plays the shop through its named buttons and judges each step by state read afterwards from the
 * shop, inventory and catalog singletons. Every press goes through Press, which also lets frames
 * run, so a screen has had time to change before the next read. Purchases and conversions wait
 * kAnswer longer and then compare balances taken before and after. The buying methods return a
 * ShopPurchase left at its defaults for the steps that were not reached.
 */
#include "bot/shop_bot.h"

#include "platform/engine/ui.h"
#include "shop/customization_item.h"
#include "shop/local_player_inventory.h"
#include "shop/shop_data.h"
#include "shop/shop_manager.h"
#include "shop/silver_store_item.h"

namespace dustup::bot {

namespace {

using Currency = item_records::CurrencyType;

// Long enough for the backend's answer to a purchase or a conversion to arrive.
constexpr float kAnswer = 0.5f;

// Gives 0 when there is no inventory, which a caller cannot tell from an empty purse.
int Balance(Currency type) {
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  return inventory ? inventory->GetCurrencyBalance(type) : 0;
}

// Whether an offer is cheaper than the best so far; on a tie the first one shown wins.
bool Better(const std::optional<ShopOffer>& best, int price) { return !best || price < best->price; }

}  // namespace

int ShopBot::Silver() { return Balance(Currency::Cash); }
int ShopBot::Gold() { return Balance(Currency::Gold); }

int ShopBot::TotalHealth() {
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  return inventory ? inventory->GetTotalHealth() : 0;
}

int ShopBot::TotalDamage() {
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  return inventory ? inventory->CurrentTotalDamage : 0;
}

// Runs a tenth of a second of frames even when the press failed; the returned flag tells only
// about the press, not about what the screen did with it.
bool ShopBot::Press(const std::string& name) {
  const bool pressed = engine::PressButton(world_, name);
  run_(0.1f);
  return pressed;
}

bool ShopBot::OpenInventory() { return Press("InventoryButton"); }

void ShopBot::CloseInventory() { Press("BackFromInventoryButton"); }

std::optional<int> ShopBot::SilverOfferFor(int gold) {
  if (!Press("StoreButton")) return std::nullopt;
  Press("SilverTabButton");
  std::optional<int> silver;
  // The object's name carries the gold amount, so 50 gold looks for "SilverOffer_50"; the
  // component's own GoldAmount must agree before its silver is believed.
  if (const engine::GameObject* button = world_.Find("SilverOffer_" + std::to_string(gold))) {
    if (const auto* offer = button->GetComponent<SilverStoreItem>(); offer && offer->GoldAmount == gold) {
      silver = offer->SilverAmount;
    }
  }
  Press("BackFromStoreButton");
  return silver;
}

// Measures the gain instead of trusting the offer: 200 silver before and 700 after returns 500. An
// unchanged balance gives 0, as does a store that did not open.
int ShopBot::ChangeGoldForSilver(int gold) {
  const int before = Silver();
  if (!Press("StoreButton")) return 0;
  Press("SilverTabButton");
  Press("SilverOffer_" + std::to_string(gold));
  run_(kAnswer);
  Press("BackFromStoreButton");
  return Silver() - before;
}

std::optional<ShopOffer> ShopBot::CheapestNewGun() {
  const ShopData* catalog = ShopData::instance();
  if (!catalog) return std::nullopt;
  std::optional<ShopOffer> best;
  for (const auto& gun : catalog->GunsObjects) {
    // The free gun every player starts with is never bought: it is simply there.
    if (!gun || gun->IsPurchased || gun->IsSelected || gun->Price == 0 || gun->currencyType != Currency::Cash) continue;
    const int price = static_cast<int>(gun->Price);
    // With prices 300, 200 and 200 in catalog order, the second gun is kept.
    if (Better(best, price)) best = ShopOffer{gun->itemID, gun->DisplayName, price, true};
  }
  return best;
}

std::optional<ShopOffer> ShopBot::CheapestNewPart(const std::string& slotButton) {
  if (!OpenInventory()) return std::nullopt;
  std::optional<ShopOffer> best;
  // The loop below does not filter by slot, so the slot's button has to be pressed before the list
  // is read.
  if (Press(slotButton)) {
    const ShopData* catalog = ShopData::instance();
    // A missing catalog becomes an empty vector and the loop runs zero times, so the screens are
    // still closed below.
    for (const auto& entry : catalog ? catalog->CustomizaionsItemsList : std::vector<engine::Ref<engine::GameObject>>{}) {
      const CustomizationItem* item = entry ? entry->GetComponent<CustomizationItem>() : nullptr;
      if (!item || item->IsPurchased || item->IsSelected || item->Price == 0 || item->CurrencyType != Currency::Cash) continue;
      const int price = static_cast<int>(item->Price);
      if (Better(best, price)) best = ShopOffer{item->ItemID, item->DisplayName, price, true};
    }
    Press("BackFromCustomizationPartsButton");
  }
  CloseInventory();
  return best;
}

// Needs the inventory screen open, as BuyGun leaves it. Success leaves the wanted gun as the
// active one, which the buy button then acts on.
bool ShopBot::GoToGun(const std::string& itemId) {
  const ShopManager* shop = ShopManager::instance();
  const ShopData* catalog = ShopData::instance();
  if (!shop || !catalog || !Press("Inventory_GunsButton")) return false;
  // Checks before stepping, so a gun already shown needs no step. With 3 guns it looks 4 times,
  // one more than a full round, before giving up.
  for (std::size_t i = 0; i <= catalog->GunsObjects.size(); ++i) {
    if (shop->ActiveGunAttributes && shop->ActiveGunAttributes->itemID == itemId) return true;
    Press("Inventory_NextButton");
  }
  return false;
}

ShopPurchase ShopBot::BuyGun(const ShopOffer& gun) {
  ShopPurchase result;
  if (!OpenInventory()) return result;
  if (GoToGun(gun.itemId)) {
    const int before = gun.silver ? Silver() : Gold();
    Press(gun.silver ? "CashBuyButton" : "GoldBuyButton");
    run_(kAnswer);
    const ShopManager* shop = ShopManager::instance();
    result.bought = shop && shop->ActiveGunAttributes && shop->ActiveGunAttributes->IsPurchased;
    // Taken whether or not the purchase succeeded: 500 before and 380 after is 120 paid, and an
    // untouched balance is 0.
    result.paid = before - (gun.silver ? Silver() : Gold());
    // Worn through the gun's entry on the customization screen, which adds the gun's
    // damage to the totals; the carousel's own select button stores only the choice.
    if (result.bought && Press("Entry_" + gun.itemId) && Press("CustomizationSelectButton")) {
      run_(kAnswer);
      const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
      result.worn = inventory && inventory->CurrentSelectedGun && inventory->CurrentSelectedGun->itemID == gun.itemId;
    }
  }
  CloseInventory();
  return result;
}

ShopPurchase ShopBot::BuyPart(const std::string& slotButton, const ShopOffer& part) {
  ShopPurchase result;
  if (!OpenInventory()) return result;
  const std::string entryName = "Entry_" + part.itemId;
  if (Press(slotButton) && Press(entryName)) {
    const int before = part.silver ? Silver() : Gold();
    Press("CustomizationBuyButton");
    run_(kAnswer);
    // Looked up only after the frames have run, so no pointer to the entry is held across them;
    // the same is done again after selecting.
    const engine::GameObject* entry = world_.Find(entryName);
    const CustomizationItem* item = entry ? entry->GetComponent<CustomizationItem>() : nullptr;
    result.bought = item && item->IsPurchased;
    result.paid = before - (part.silver ? Silver() : Gold());
    if (result.bought && Press("CustomizationSelectButton")) {
      run_(kAnswer);
      entry = world_.Find(entryName);
      item = entry ? entry->GetComponent<CustomizationItem>() : nullptr;
      result.worn = item && item->IsSelected;
    }
    // Two screens are open here: this leaves the parts list, and CloseInventory then leaves the
    // inventory.
    Press("BackFromCustomizationPartsButton");
  }
  CloseInventory();
  return result;
}

}  // namespace dustup::bot
