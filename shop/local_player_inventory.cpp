/*
 * Holds the player's balances, owned items and worn parts in memory and answers what is
 * affordable, what is worn and what a change would make of the totals.
 * UpdateShopItemsWithPlayerInventory carries ownership over to the records in ShopData, and
 * InitSelectedCharacterGunOnLaunch dresses the showroom from the selected marks on those records,
 * so lists and marks must be filled before these calls. Health and damage totals come from
 * CurrentPlayerHP and CurrentTotalDamage, which CustomizationItem also writes.
 */
#include "shop/local_player_inventory.h"

#include <string>

#include "backend/play_fab_manager.h"
#include "shop/character_parts_manager.h"
#include "shop/shop_manager.h"

namespace dustup {

namespace {

using PartType = ShopData::CustomizationPartType;

// Matches by itemID, not by pointer, so the two lists need not share records. It only ever sets
// the mark: an item that leaves the owned list keeps IsPurchased in the catalog.
template <class Record>
void MarkOwned(const std::vector<std::shared_ptr<Record>>& owned,
               const std::vector<std::shared_ptr<Record>>& catalog) {
  for (const auto& mine : owned) {
    if (!mine) continue;
    for (const auto& offered : catalog) {
      if (offered && offered->itemID == mine->itemID) offered->IsPurchased = true;
    }
  }
}

// Anything that is not male counts as female here, so the caller must rule out an unset gender
// first.
std::string DefaultPartId(const PlayFabManager& backend, PartType type, bool male) {
  switch (type) {
    case PartType::Hats: return male ? backend.DefaultHatMaleItemID : backend.DefaultHatFemaleItemID;
    case PartType::Heads: return male ? backend.DefaultHeadMaleItemID : backend.DefaultHeadFemaleItemID;
    case PartType::Shirts: return male ? backend.DefaultShirtMaleItemID : backend.DefaultShirtFemaleItemID;
    case PartType::Pants: return male ? backend.DefaultPantsMaleItemID : backend.DefaultPantsFemaleItemID;
    case PartType::Boots: return male ? backend.DefaultBootsMaleItemID : backend.DefaultBootsFemaleItemID;
    case PartType::Guns: break;
  }
  return {};
}

}  // namespace

void LocalPlayerInventory::AwakeInstance() {
  // A developer switch for a clean phone: only the instance that lives for the run
  // honours it, so a menu reload does not wipe the settings of the run again.
  if (deleteData) world().settings().DeleteAll();
}

void LocalPlayerInventory::ModifyCurrencies(int _cash, int _gold, bool _updateCurrencyUI) {
  Cash = _cash;
  Gold = _gold;
  // The report goes out whatever the flag says; the flag governs only the labels.
  if (auto* backend = PlayFabManager::instance()) backend->UpdatePlayerStats({{"Silver", Cash}});
  if (_updateCurrencyUI) UpdateCurrenciesUI();
}

void LocalPlayerInventory::UpdateCurrenciesUI() {
  if (CashText) CashText->text = std::to_string(Cash);
  if (GoldText) GoldText->text = std::to_string(Gold);
}

int LocalPlayerInventory::GetCurrencyBalance(CurrencyType _currencyType) const {
  switch (_currencyType) {
    case CurrencyType::Gold: return Gold;
    case CurrencyType::Cash: return Cash;
  }
  return 0;
}

bool LocalPlayerInventory::CanAfford(CurrencyType _currencyType, std::uint32_t _price) const {
  // Both sides are widened first. Compared as 32-bit unsigned values, a balance of -1 would become
  // 4294967295 and cover a price of 5.
  return static_cast<std::int64_t>(GetCurrencyBalance(_currencyType)) >= static_cast<std::int64_t>(_price);
}

void LocalPlayerInventory::UpdateShopItemsWithPlayerInventory() {
  ShopData* shop = ShopData::instance();
  if (!shop) return;
  MarkOwned(PurchasedGuns, shop->GunsObjects);
  MarkOwned(PurchasedCharacters, shop->CharactersObjects);
  MarkOwned(PurchasedHats, shop->HatsObjects);
  MarkOwned(PurchasedHeads, shop->HeadsObjects);
  MarkOwned(PurchasedShirts, shop->ShirtsObjects);
  MarkOwned(PurchasedPants, shop->PantsObjects);
  MarkOwned(PurchasedBoots, shop->BootsObjects);
}

void LocalPlayerInventory::InitSelectedCharacterGunOnLaunch() {
  ShopData* shop = ShopData::instance();
  ShopManager* showroom = ShopManager::instance();
  if (!shop) return;
  // The character is put up first, since the gun is attached and the parts are shown after it. The
  // result is null when there is no body to dress, yet the gun is still chosen.
  CharacterPartsManager* body = ShowShowroomCharacter(showroom);
  const auto& guns = shop->GunsObjects;
  bool marked = false;
  // The loop does not stop at the first match, so with several marked guns the last one gives the
  // index.
  for (std::size_t i = 0; i < guns.size(); ++i) {
    if (!guns[i] || !guns[i]->IsSelected) continue;
    SelectedGunIndex = static_cast<int>(i);
    marked = true;
    if (showroom) showroom->GoToItemWithIndex(SelectedGunIndex, ShopManager::ItemType::Gun);
  }
  // With no gun marked the first one is shown; an empty list still sets the index to 0 but shows
  // nothing.
  if (!marked) {
    SelectedGunIndex = 0;
    if (showroom && !guns.empty()) showroom->GoToItemWithIndex(0, ShopManager::ItemType::Gun);
  }
  if (showroom) showroom->AttachGunToTheCharacter();
  if (!body) return;
  for (PartType slot : {PartType::Hats, PartType::Heads, PartType::Shirts, PartType::Pants, PartType::Boots}) {
    // The result of PartsOf is used without a null check, so this list may name only slots that
    // have a part list.
    for (const auto& part : *shop->PartsOf(slot)) {
      if (part && part->IsSelected) body->ShowItemForDisplay(part->itemID, slot);
    }
  }
}

CharacterPartsManager* LocalPlayerInventory::ShowShowroomCharacter(ShopManager* showroom) {
  const PlayFabManager* backend = PlayFabManager::instance();
  if (!backend || !showroom) return nullptr;
  std::string path;
  if (backend->SelectedGender == "Male") path = "characters/MaleCharacter";
  else if (backend->SelectedGender == "Female") path = "characters/FemaleCharacter";
  else return nullptr;
  // Checked before the old character is destroyed, so a missing resource leaves the one on show
  // standing.
  if (!world().resources().Has(path)) return nullptr;
  // A second start-up read (the character choice after the first) must not leave two
  // showroom characters standing in one spot.
  if (showroom->activeCharacterItem) world().Destroy(*showroom->activeCharacterItem);
  // Without a marked spot the character stands at the origin, unrotated.
  engine::Vector3 position{0.0f};
  engine::Quaternion rotation = engine::math::Identity();
  if (showroom->characterPos) {
    position = showroom->characterPos->transform().Position();
    rotation = showroom->characterPos->transform().Rotation();
  }
  engine::GameObject* character = world().Instantiate(path, position, rotation);
  // Written even when nothing was created, so the reference does not go on naming the destroyed
  // character.
  showroom->activeCharacterItem = character ? character->ref() : Object();
  return character ? character->GetComponentInChildren<CharacterPartsManager>(true) : nullptr;
}

item_records::PartRef LocalPlayerInventory::GetCurrentSelectedItem(CustomizationPartType _type) const {
  item_records::PartRef current;
  switch (_type) {
    case PartType::Hats: current = CurrentSelectedHat; break;
    case PartType::Heads: current = CurrentSelectedHead; break;
    case PartType::Shirts: current = CurrentSelectedShirt; break;
    case PartType::Pants: current = CurrentSelectedPants; break;
    case PartType::Boots: current = CurrentSelectedBoot; break;
    case PartType::Guns: return nullptr;
  }
  // The selections start as blank records, not null, so an empty itemID also means that nothing is
  // chosen and the gender's default part is looked up.
  if (current && !current->itemID.empty()) return current;
  const PlayFabManager* backend = PlayFabManager::instance();
  const ShopData* shop = ShopData::instance();
  if (!backend || !shop) return nullptr;
  // Needed because DefaultPartId would take an unset gender for female.
  if (backend->SelectedGender != "Male" && backend->SelectedGender != "Female") return nullptr;
  return shop->GetCustomizationPartWithID(DefaultPartId(*backend, _type, backend->SelectedGender == "Male"),
                                          _type);
}

int LocalPlayerInventory::GetTotalHealth() const { return CurrentPlayerHP.Sum(); }

int LocalPlayerInventory::GetTotalDamage() const { return CurrentTotalDamage; }

// Heads and guns add no health, so they give 0, as does a value outside the enum.
int LocalPlayerInventory::GetHealthByPart(CustomizationPartType _type) const {
  switch (_type) {
    case PartType::Hats: return CurrentPlayerHP.HatsAmount;
    case PartType::Shirts: return CurrentPlayerHP.ShirtsAmount;
    case PartType::Pants: return CurrentPlayerHP.PantsAmount;
    case PartType::Boots: return CurrentPlayerHP.BootsAmount;
    case PartType::Heads:
    case PartType::Guns: break;
  }
  return 0;
}

// Sums the four slots with one replaced and stores nothing. With 250 in each slot, a shirt of 400
// gives 250 + 400 + 250 + 250 = 1150. Heads and guns give 0, which is not the current total.
int LocalPlayerInventory::GetTotalHealthAfterAdjustment(CustomizationPartType _type, int _amount) const {
  if (_type == PartType::Heads || _type == PartType::Guns) return 0;
  const HealthPoints& hp = CurrentPlayerHP;
  return (_type == PartType::Hats ? _amount : hp.HatsAmount) +
         (_type == PartType::Shirts ? _amount : hp.ShirtsAmount) +
         (_type == PartType::Pants ? _amount : hp.PantsAmount) +
         (_type == PartType::Boots ? _amount : hp.BootsAmount);
}

// The gun is the sole source of damage, so a new gun's amount is the whole total and the slot is
// not looked at.
int LocalPlayerInventory::GetTotalDamageAfterAdjustment(CustomizationPartType, int _amount) const {
  return _amount;
}

// Points at the member itself, so changes through it alter the inventory. It stays valid only
// while this object lives, and callers must allow for null.
std::vector<item_records::PartRef>* LocalPlayerInventory::PurchasedPartsOf(CustomizationPartType type) {
  switch (type) {
    case PartType::Hats: return &PurchasedHats;
    case PartType::Heads: return &PurchasedHeads;
    case PartType::Shirts: return &PurchasedShirts;
    case PartType::Pants: return &PurchasedPants;
    case PartType::Boots: return &PurchasedBoots;
    case PartType::Guns: break;
  }
  return nullptr;
}

// Returns the address of the stored reference, which lets a caller replace the selection and not
// just edit the record it names.
item_records::PartRef* LocalPlayerInventory::CurrentSelectionOf(CustomizationPartType type) {
  switch (type) {
    case PartType::Hats: return &CurrentSelectedHat;
    case PartType::Heads: return &CurrentSelectedHead;
    case PartType::Shirts: return &CurrentSelectedShirt;
    case PartType::Pants: return &CurrentSelectedPants;
    case PartType::Boots: return &CurrentSelectedBoot;
    case PartType::Guns: break;
  }
  return nullptr;
}

}  // namespace dustup
