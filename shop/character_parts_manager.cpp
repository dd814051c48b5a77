/*
 * Shows and selects a character's clothing by switching model objects on and off by item id.
 * ModelsOf turns a slot into its model list and ShowOnly does the switching, while guns have no
 * models here and go to the shop manager's stand. ShowItemForDisplay only changes what is seen;
 * SelectItem also updates the catalog flags and the inventory, from which ReturnSelectedItems
 * later restores the look. One character at a time is registered with the world as the shared
 * instance, from Awake until OnDestroy.
 */
#include "shop/character_parts_manager.h"

#include <typeindex>

#include "platform/engine/world.h"
#include "shop/local_player_inventory.h"
#include "shop/shop_data.h"
#include "shop/shop_manager.h"

namespace dustup {

namespace {

using PartType = item_records::CustomizationPartType;

// DressIn pairs its ids with these slots by position, so the order must match its parameters. Guns
// are absent because they have no clothing models.
constexpr PartType kSlots[] = {PartType::Hats, PartType::Heads, PartType::Shirts, PartType::Pants, PartType::Boots};

// The position of the last catalog gun with this id, 0 when none has it.
int GunIndexOf(const std::string& itemId) {
  const ShopData* shop = ShopData::instance();
  if (!shop) return 0;
  int index = 0;
  for (std::size_t i = 0; i < shop->GunsObjects.size(); ++i) {
    // No early exit, so the last match wins: for ids a, b, a, looking up a gives 2. A result of 0
    // can mean the first gun or no match.
    if (shop->GunsObjects[i] && shop->GunsObjects[i]->itemID == itemId) index = static_cast<int>(i);
  }
  return index;
}

// Clearing comes before setting, so picking the item that is already selected leaves it selected.
// Null records are skipped.
template <class Record>
void MoveSelection(const std::vector<std::shared_ptr<Record>>& catalog, const std::string& previousId,
                   const std::string& newId) {
  for (const auto& record : catalog) {
    if (record && record->itemID == previousId) record->IsSelected = false;
  }
  for (const auto& record : catalog) {
    if (record && record->itemID == newId) record->IsSelected = true;
  }
}

}  // namespace

CharacterPartsManager* CharacterPartsManager::instance() {
  engine::World* world = engine::World::Current();
  return world ? static_cast<CharacterPartsManager*>(world->GetInstance(typeid(CharacterPartsManager))) : nullptr;
}

void CharacterPartsManager::Awake() {
  // A character on its way out (the showroom's previous one) is no longer live.
  const auto* live = static_cast<CharacterPartsManager*>(world().GetInstance(typeid(CharacterPartsManager)));
  if (!live || live->gameObject().destroyed()) world().SetInstance(typeid(CharacterPartsManager), this);
}

void CharacterPartsManager::Start() {
  // Only the showroom character speaks for the customization screen: an opponent's body
  // must not change which body's parts the player's lists show.
  if (instance() != this) return;
  if (ShopData* shop = ShopData::instance()) shop->CurrentSelectedGender = ThisGender;
  if (ShopManager* shop = ShopManager::instance()) {
    shop->CameraHatPos = CameraHatPos;
    shop->CameraHeadPos = CameraHeadPos;
    shop->CameraShirtPos = CameraShirtPos;
    shop->CameraPantsPos = CameraPantsPos;
    shop->CameraBootsPos = CameraBootsPos;
  }
}

void CharacterPartsManager::OnDestroy() {
  // A newer character may have taken over the registration before this one is destroyed, so it is
  // cleared only when it still points here.
  if (world().GetInstance(typeid(CharacterPartsManager)) == this) world().SetInstance(typeid(CharacterPartsManager), nullptr);
}

std::vector<CharacterPartsManager::Object>* CharacterPartsManager::ModelsOf(CustomizationPartType type) {
  switch (type) {
    case PartType::Hats: return &Hats;
    case PartType::Heads: return &Heads;
    case PartType::Shirts: return &Shirts;
    case PartType::Pants: return &Pants;
    case PartType::Boots: return &Boots;
    // Null is how the callers tell a gun from a clothing slot.
    case PartType::Guns: break;
  }
  return nullptr;
}

std::string CharacterPartsManager::WornItem(CustomizationPartType type) {
  const auto* models = ModelsOf(type);
  if (!models) return {};
  for (const auto& model : *models) {
    if (model && model->activeSelf()) return model->name();
  }
  return {};
}

// Hiding everything first clears the old item; the second pass then shows each model with the id,
// so an item made of several objects appears whole.
void CharacterPartsManager::ShowOnly(std::vector<Object>& models, const std::string& itemId) {
  for (auto& model : models) {
    if (model) model->SetActive(false);
  }
  for (auto& model : models) {
    if (model && model->name() == itemId) model->SetActive(true);
  }
}

void CharacterPartsManager::ShowItemForDisplay(const std::string& _itemId, CustomizationPartType _type) {
  if (auto* models = ModelsOf(_type)) {
    ShowOnly(*models, _itemId);
    return;
  }
  if (_type != PartType::Guns) return;
  // A gun id not in the catalog gives index 0, so the stand goes to the first position.
  if (ShopManager* shop = ShopManager::instance()) shop->GoToItemWithIndex(GunIndexOf(_itemId), ShopManager::ItemType::Gun);
}

void CharacterPartsManager::SelectItem(const std::string& _itemId, CustomizationPartType _type) {
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  ShopData* shop = ShopData::instance();
  if (auto* models = ModelsOf(_type)) {
    ShowOnly(*models, _itemId);
    // The clothes have already changed on screen at this point; without an inventory or catalog
    // the choice is just not recorded.
    if (!inventory || !shop) return;
    // Points at the inventory's own reference, so the assignment below changes the selection
    // there. MoveSelection must run before that, as it needs the previous item's id.
    item_records::PartRef* current = inventory->CurrentSelectionOf(_type);
    MoveSelection(*shop->PartsOf(_type), *current ? (*current)->itemID : std::string(), _itemId);
    *current = shop->GetCustomizationPartWithID(_itemId, _type);
    return;
  }
  if (_type != PartType::Guns || !inventory || !shop) return;
  const int index = GunIndexOf(_itemId);
  MoveSelection(shop->GunsObjects, inventory->CurrentSelectedGun ? inventory->CurrentSelectedGun->itemID : "", _itemId);
  // Takes the last match, as GunIndexOf does, so with duplicate ids the stored gun and index still
  // agree.
  for (const auto& gun : shop->GunsObjects) {
    if (gun && gun->itemID == _itemId) inventory->CurrentSelectedGun = gun;
  }
  inventory->SelectedGunIndex = index;
  if (ShopManager* shopManager = ShopManager::instance()) shopManager->GoToItemWithIndex(index, ShopManager::ItemType::Gun);
}

void CharacterPartsManager::ReturnSelectedItems() {
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  if (!inventory) return;
  for (PartType slot : kSlots) {
    // A slot with no current selection is skipped and keeps whatever it shows now.
    if (auto part = inventory->GetCurrentSelectedItem(slot)) ShowItemForDisplay(part->itemID, slot);
  }
}

void CharacterPartsManager::DressIn(const std::string& _hatID, const std::string& _headID, const std::string& _shirtID,
                                    const std::string& _pantsID, const std::string& _bootsID) {
  const std::string* ids[] = {&_hatID, &_headID, &_shirtID, &_pantsID, &_bootsID};
  for (std::size_t i = 0; i < 5; ++i) ShowItemForDisplay(*ids[i], kSlots[i]);
}

}  // namespace dustup

namespace dustup {

void CharacterPartsManager::DressFighter(engine::GameObject& character, const Participant& fighter) {
  auto* parts = character.GetComponentInChildren<CharacterPartsManager>(true);
  if (!parts) return;
  // A missing part becomes an empty id, which still goes through DressIn so that clothes left on
  // the body are hidden. The player's own selection is not touched.
  auto id = [](const item_records::PartRef& part) { return part ? part->itemID : std::string(); };
  parts->DressIn(id(fighter.Hat), id(fighter.Head), id(fighter.Shirt), id(fighter.Pants), id(fighter.Boots));
}

}  // namespace dustup
