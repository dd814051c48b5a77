#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/single_instance.h"
#include "platform/engine/ui.h"
#include "shop/inventory_records.h"
#include "shop/shop_data.h"

namespace dustup {

class CharacterPartsManager;
class ShopManager;

// What the game knows locally of the player's possessions: the two balances, the owned
// items, the current selection of each kind, the health each worn part adds and the
// damage of the gun. Long-lived; the backend's start-up reads fill it.
class LocalPlayerInventory : public SingleInstance<LocalPlayerInventory> {
 public:
  using CharacterItemData = inventory_records::CharacterItemData;
  using WeaponItemData = inventory_records::WeaponItemData;
  using HealthPoints = inventory_records::HealthPoints;
  using CurrencyType = ShopData::CurrencyType;
  using CustomizationPartType = ShopData::CustomizationPartType;
  using Object = engine::Ref<engine::GameObject>;
  using Label = engine::Ref<engine::Text>;

  bool deleteData = false;
  std::vector<item_records::GunRef> PurchasedGuns;
  std::vector<item_records::CharacterRef> PurchasedCharacters;
  std::vector<item_records::PartRef> PurchasedHats, PurchasedHeads, PurchasedShirts, PurchasedPants,
      PurchasedBoots;
  Label CashText, GoldText;
  item_records::GunRef CurrentSelectedGun = std::make_shared<item_records::Guns>();
  item_records::CharacterRef CurrentSelectedCharacter = std::make_shared<item_records::Characters>();
  item_records::PartRef CurrentSelectedHat = std::make_shared<item_records::CustomizationPart>();
  item_records::PartRef CurrentSelectedHead = std::make_shared<item_records::CustomizationPart>();
  item_records::PartRef CurrentSelectedShirt = std::make_shared<item_records::CustomizationPart>();
  item_records::PartRef CurrentSelectedPants = std::make_shared<item_records::CustomizationPart>();
  item_records::PartRef CurrentSelectedBoot = std::make_shared<item_records::CustomizationPart>();
  // Objects the shop removes before it shows another character or gun.
  Object CharacterObject, GunObject;
  int SelectedCharacterIndex = 0;
  int SelectedGunIndex = 0;
  int CurrentTotalHealth = 0;
  int CurrentTotalDamage = 0;
  HealthPoints CurrentPlayerHP;
  Object ShowRoomCharacter;

  // Sets (never adds to) both balances and reports the silver as the "Silver" statistic.
  void ModifyCurrencies(int _cash, int _gold, bool _updateCurrencyUI);
  void UpdateCurrenciesUI();
  int GetCurrencyBalance(CurrencyType _currencyType) const;
  // Balance ≥ price, the signed balance against the unsigned price without wrap-around:
  // a negative balance never suffices.
  bool CanAfford(CurrencyType _currencyType, std::uint32_t _price) const;
  void UpdateShopItemsWithPlayerInventory();
  void InitSelectedCharacterGunOnLaunch();
  item_records::PartRef GetCurrentSelectedItem(CustomizationPartType _type) const;
  int GetTotalHealth() const;
  int GetTotalDamage() const;
  int GetHealthByPart(CustomizationPartType _type) const;
  int GetTotalHealthAfterAdjustment(CustomizationPartType _type, int _amount) const;
  int GetTotalDamageAfterAdjustment(CustomizationPartType _type, int _amount) const;

  // The owned list and the current selection of one clothing slot; null for Guns.
  std::vector<item_records::PartRef>* PurchasedPartsOf(CustomizationPartType type);
  item_records::PartRef* CurrentSelectionOf(CustomizationPartType type);

  std::string_view ClassName() const override { return "LocalPlayerInventory"; }

 protected:
  void AwakeInstance() override;

 private:
  // The body resource of the player's gender at the showroom's spot; none without a gender.
  CharacterPartsManager* ShowShowroomCharacter(ShopManager* showroom);

  int Cash = 0;
  int Gold = 0;
};

}  // namespace dustup
