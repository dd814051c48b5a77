#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/item_records.h"
#include "platform/engine/world.h"

namespace dustup::bot {

// Something on sale as the showroom shows it.
struct ShopOffer {
  std::string itemId;
  std::string name;  // the catalog's display name
  int price = 0;
  bool silver = true;  // priced in silver, else in gold
};

// What one purchase came to.
struct ShopPurchase {
  bool bought = false;  // the backend took the money and the item is owned
  bool worn = false;    // selected afterwards, so the fighter carries or wears it
  int paid = 0;         // the balance's fall in the item's currency
};

// A player in the menu's showroom and store who uses only the buttons: changes gold for
// silver on the store's silver tab, steps the gun carousel to a gun, buys and selects it,
// opens a clothing slot's list, taps an entry, buys and selects it. It chooses by what
// the screens show: the items not yet owned, their prices and currencies.
// `run` advances the phone by some seconds (the caller's frame loop).
class ShopBot {
 public:
  using Run = std::function<void(float seconds)>;

  ShopBot(engine::World& world, Run run) : world_(world), run_(std::move(run)) {}

  static int Silver();
  static int Gold();
  // The fighter's totals as the customization screen sums them.
  static int TotalHealth();
  static int TotalDamage();

  // Opens the store's silver tab and reads what its offer for `gold` gold gives; none
  // when the store has no such offer.
  std::optional<int> SilverOfferFor(int gold);
  // Presses the offer for `gold` on the store's silver tab; the silver gained.
  int ChangeGoldForSilver(int gold);

  // The cheapest gun on the carousel that is not owned, not free and priced in silver.
  std::optional<ShopOffer> CheapestNewGun();
  // The cheapest entry of a clothing slot's list (`slotButton`: "HatsButton", ...) that
  // is not owned, not free and priced in silver.
  std::optional<ShopOffer> CheapestNewPart(const std::string& slotButton);

  // Steps the gun carousel to the gun, buys it with its buy button and selects it on its
  // entry of the customization screen's gun list.
  ShopPurchase BuyGun(const ShopOffer& gun);
  // Opens the slot's list, taps the entry `Entry_<itemId>`, buys it and selects it.
  ShopPurchase BuyPart(const std::string& slotButton, const ShopOffer& part);

 private:
  bool Press(const std::string& name);
  bool OpenInventory();
  void CloseInventory();
  bool GoToGun(const std::string& itemId);

  engine::World& world_;
  Run run_;
};

}  // namespace dustup::bot
