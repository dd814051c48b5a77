/*
 * Runs the showroom: the item carousel, the camera moves between views, and buying and selecting
 * the item on show. Carousel calls end in Step, which wraps the index, replaces the copy on the
 * stand and refreshes the buttons and the character's guns through UpdateCurrentSelection. View
 * methods go through StartView, which records the start time and distance that Update and
 * MoveCamera use in later frames. The buttons, Buy and SelectItem act on currentItemType, so it
 * has to be set before stepping to an item of another kind.
 */
#include "shop/shop_manager.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "duel_net/disable_rigidbodies.h"
#include "menu/ui_manager.h"
#include "shop/character_parts_manager.h"
#include "shop/customizaion_selection_manager.h"
#include "shop/local_player_inventory.h"
#include "shop/shop_data.h"

namespace dustup {

namespace {

using scene_objects::Show;
using PartType = item_records::CustomizationPartType;

// A move shorter than this is not worth making; one stops easing at this fraction.
constexpr float kShortestMove = 0.3f;
constexpr float kMoveEnd = 0.4f;

// Scans the whole list, so with a duplicated id the later record wins, for example index 4 over
// index 1. Null records are skipped, and no match gives an empty result.
template <class List>
auto LastWithId(const List& list, const std::string& id) -> typename List::value_type {
  typename List::value_type found;
  for (const auto& item : list) {
    if (item && item->itemID == id) found = item;
  }
  return found;
}

// Without a spot the copy is made at the origin, unrotated and without a parent. With
// underSpotsParent it becomes a sibling of the spot and so follows whatever moves their common
// parent.
engine::GameObject* CopyAt(engine::World& world, const engine::Prefab& prefab, const engine::Ref<engine::GameObject>& spot,
                           bool underSpotsParent) {
  if (!prefab) return nullptr;
  engine::Vector3 position{0.0f};
  engine::Quaternion rotation = engine::math::Identity();
  engine::Transform* parent = nullptr;
  if (spot) {
    position = spot->transform().Position();
    rotation = spot->transform().Rotation();
    if (underSpotsParent) parent = spot->transform().Parent();
  }
  return world.Instantiate(prefab, position, rotation, parent);
}

// Takes the ref by reference and empties it, so the caller's member no longer names the destroyed
// object. An empty ref is accepted.
void Destroy(engine::World& world, engine::Ref<engine::GameObject>& object) {
  if (object) world.Destroy(*object);
  object = nullptr;
}

void SetOpenSlot(PartType slot) {
  if (CustomizaionSelectionManager* screen = CustomizaionSelectionManager::instance()) screen->CurrentSelected = slot;
}

}  // namespace

// --- Camera ---

bool ShopManager::CameraIsMoving() const {
  return std::any_of(std::begin(isTranslateTo), std::end(isTranslateTo), [](bool b) { return b; });
}

// Has a case for each view; the count value falls back to the character's spot.
const ShopManager::Object& ShopManager::SpotOf(View view) const {
  switch (view) {
    case Characters: return CameraCharacterPos;
    case Guns: return CameraGunPos;
    case Hats: return CameraHatPos;
    case Heads: return CameraHeadPos;
    case Shirts: return CameraShirtPos;
    case Pants: return CameraPantsPos;
    case Boots: return CameraBootsPos;
    case kViewCount: break;
  }
  return CameraCharacterPos;
}

// Starting a view cancels the others, so at most one flag is set. The false result lets callers
// skip setup that was already done when the same move began.
bool ShopManager::StartView(View view, const Object& spot) {
  if (isTranslateTo[view]) return false;
  startTime = static_cast<float>(world().Time());
  engine::Camera* camera = engine::Camera::Main(world());
  // The distance is measured once, at the start, and paces the whole move. It is 0 when the camera
  // or the spot is missing.
  journeyLength = camera && spot ? glm::distance(camera->transform().Position(), spot->transform().Position()) : 0.0f;
  for (bool& flag : isTranslateTo) flag = false;
  isTranslateTo[view] = true;
  return true;
}

void ShopManager::Update() {
  for (int view = 0; view < kViewCount; ++view) {
    // The length test also guards the division in MoveCamera, since journeyLength can be 0.
    if (isTranslateTo[view] && journeyLength >= kShortestMove) MoveCamera(static_cast<View>(view));
  }
}

void ShopManager::MoveCamera(View view) {
  // The share of the starting distance that LerpingSpeed would have covered by now. Over 4 units
  // at speed 1, t is 0.2 after 0.8 seconds and reaches the end fraction 0.4 after 1.6 seconds.
  const float t = (static_cast<float>(world().Time()) - startTime) * LerpingSpeed / journeyLength;
  // Cleared before the camera and spot are checked, so the move also ends when either is gone. The
  // step below still runs in this last frame.
  if (t >= kMoveEnd) isTranslateTo[view] = false;
  engine::Camera* camera = engine::Camera::Main(world());
  const Object& spot = SpotOf(view);
  if (!camera || !spot) return;
  // Each frame eases from where the camera is now, so the move slows as it nears the spot.
  const float step = std::clamp(t, 0.0f, 1.0f);
  engine::Transform& from = camera->transform();
  // The step applies to the distance still left: with 2 units to go and a step of 0.25, the camera
  // moves 0.5 units in this frame.
  from.SetPosition(glm::mix(from.Position(), spot->transform().Position(), step));
  from.SetRotation(glm::slerp(from.Rotation(), spot->transform().Rotation(), step));
}

// --- Views ---

void ShopManager::CharactersSelection() {
  // The panels are set before StartView, so they are right even when the camera is already on its
  // way here and the rest is skipped.
  if (UIManager* ui = UIManager::instance()) {
    Show(ui->CustomizationTypesScrollView, true);
    Show(ui->CustomizationPartsScrollView, false);
    Show(ui->SelectionAndBuyButtonsParents, false);
    Show(ui->CustomizationGunsTypesScrollView, false);
  }
  if (!StartView(Characters, CameraCharacterPos)) return;
  currentItemType = ItemType::Character;
  IsGunShowRoom = false;
  IsCharacterShowRoom = true;
  Show(activeGunItem, false);
  if (UIManager* ui = UIManager::instance()) Show(ui->BackFromCustomizationPartsButton, false);
  AttachGunToTheCharacter();
}

// Shared by the five clothing views. The open slot is recorded before StartView can return early.
// currentItemType is left as it was, because the carousel has no clothing.
void ShopManager::ShowPartView(View view, PartType part) {
  SetOpenSlot(part);
  if (!StartView(view, SpotOf(view))) return;
  IsGunShowRoom = false;
  IsCharacterShowRoom = true;
  Show(activeGunItem, false);
  AttachGunToTheCharacter();
  if (UIManager* ui = UIManager::instance()) Show(ui->BackFromCustomizationPartsButton, true);
}

void ShopManager::HatsSelection() { ShowPartView(Hats, PartType::Hats); }
void ShopManager::HeadSelection() { ShowPartView(Heads, PartType::Heads); }
void ShopManager::ShirtSelection() { ShowPartView(Shirts, PartType::Shirts); }
void ShopManager::PantsSelection() { ShowPartView(Pants, PartType::Pants); }
void ShopManager::BootsSelection() { ShowPartView(Boots, PartType::Boots); }

void ShopManager::GunsSelection() {
  // Fills the list with gun entries and shows the gun scroll view; this does not depend on the
  // camera move starting below.
  if (ShopData* shop = ShopData::instance()) shop->ConvertGunsToCustomizationItem();
  if (UIManager* ui = UIManager::instance()) {
    Show(ui->CustomizationTypesScrollView, false);
    Show(ui->CustomizationPartsScrollView, false);
    Show(ui->CustomizationGunsTypesScrollView, true);
  }
  SetOpenSlot(PartType::Guns);
  if (StartView(Guns, CameraGunPos)) {
    // Must come before GoToItemWithIndex, because UpdateCurrentSelection reads currentItemType to
    // decide whether to refresh the purchase buttons for the gun.
    currentItemType = ItemType::Gun;
    IsGunShowRoom = true;
    IsCharacterShowRoom = false;
    GoToItemWithIndex(ItemIndexGuns, ItemType::Gun);
    Show(activeGunItem, true);
    AttachGunToTheCharacter();
  }
  if (CharacterPartsManager* character = CharacterPartsManager::instance()) character->ReturnSelectedItems();
}

void ShopManager::SetActiveShopSelection(ItemType _itemType) { currentItemType = _itemType; }

// Puts the stand back on the gun the player has selected, using the index that SelectItem stored.
// Without an inventory it goes to the first gun.
void ShopManager::ReturnToCurrentlySelected() {
  if (CharacterPartsManager* character = CharacterPartsManager::instance()) character->ReturnSelectedItems();
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  GoToItemWithIndex(inventory ? inventory->SelectedGunIndex : 0, ItemType::Gun);
}

// --- Carousel ---

void ShopManager::GoToItemWithIndex(int _itemIndex, ItemType _itemType) { Step(_itemIndex, _itemType); }

void ShopManager::NextItem() {
  // Passes the plain neighbour index and leaves the wrapping to Step. The other kinds read the
  // character index too, but Step changes nothing on the stand for them.
  Step((currentItemType == ItemType::Gun ? ItemIndexGuns : ItemIndexCharacters) + 1, currentItemType);
}

void ShopManager::PreviousItem() {
  Step((currentItemType == ItemType::Gun ? ItemIndexGuns : ItemIndexCharacters) - 1, currentItemType);
}

// Shows the item at a position, which may lie outside the list. Kinds other than gun and
// character, or a missing catalog, skip straight to the refresh at the end.
void ShopManager::Step(int position, ItemType kind) {
  ShopData* shop = ShopData::instance();
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  if (shop && (kind == ItemType::Gun || kind == ItemType::Character)) {
    const bool gun = kind == ItemType::Gun;
    int& index = gun ? ItemIndexGuns : ItemIndexCharacters;
    const int count = static_cast<int>(gun ? shop->GunsObjects.size() : shop->CharactersObjects.size());
    index = position;
    // The inventory's object of this kind is destroyed even when the catalog list is empty, while
    // the carousel's own copy is replaced only when there is a record to show.
    if (inventory) Destroy(world(), gun ? inventory->GunObject : inventory->CharacterObject);
    // Both ends wrap: with 3 items, position 3 becomes 0 and position -1 becomes 2. With an empty
    // list, -1 stays -1 here and is set to 0 in the last branch.
    if (index >= count) index = 0;
    if (index < 0) index = count - 1;
    if (count > 0) {
      Destroy(world(), gun ? activeGunItem : activeCharacterItem);
      engine::GameObject* copy = nullptr;
      if (gun) {
        // A null record or one without a prefab empties the stand, as the ref is reset when no
        // copy is made.
        ActiveGunAttributes = shop->GunsObjects[static_cast<std::size_t>(index)];
        copy = ActiveGunAttributes ? CopyAt(world(), ActiveGunAttributes->GunPrefab, GunPos, false) : nullptr;
        activeGunItem = copy ? copy->ref() : Object();
      } else {
        ActiveCharacterAttributes = shop->CharactersObjects[static_cast<std::size_t>(index)];
        copy = ActiveCharacterAttributes ? CopyAt(world(), ActiveCharacterAttributes->CharacterPrefab, characterPos, false)
                                         : nullptr;
        activeCharacterItem = copy ? copy->ref() : Object();
      }
    } else {
      index = 0;
    }
  }
  UpdateCurrentSelection();
}

void ShopManager::UpdateCurrentSelection() {
  UIManager* ui = UIManager::instance();
  if (currentItemType == ItemType::Gun && ui && ActiveGunAttributes) {
    const item_records::Guns& gun = *ActiveGunAttributes;
    using Method = UIManager::PurchaseMethod;
    // A gun with price 0 counts as owned, so it gets the selected or purchased state and no price.
    // Otherwise the price goes into the cash or the gold argument, and the other is 0.
    if (!gun.IsPurchased && gun.Price != 0) {
      if (gun.currencyType == item_records::CurrencyType::Gold) ui->UpdateShopPurchaseButtons(Method::Gold, 0, gun.Price);
      else ui->UpdateShopPurchaseButtons(Method::Cash, gun.Price, 0);
    } else {
      ui->UpdateShopPurchaseButtons(gun.IsSelected ? Method::Selected : Method::Purchased, 0, 0);
    }
  }
  AttachGunToTheCharacter();
}

// --- Buying and selecting ---

void ShopManager::Buy() {
  const bool gun = currentItemType == ItemType::Gun;
  if (!gun && currentItemType != ItemType::Character) return;
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  if (!inventory) return;
  std::string itemId;
  std::uint32_t price = 0;
  item_records::CurrencyType currency = item_records::CurrencyType::Cash;
  if (gun && ActiveGunAttributes) {
    itemId = ActiveGunAttributes->itemID;
    price = ActiveGunAttributes->Price;
    currency = ActiveGunAttributes->currencyType;
  } else if (!gun && ActiveCharacterAttributes) {
    itemId = ActiveCharacterAttributes->itemID;
    price = ActiveCharacterAttributes->Price;
    currency = ActiveCharacterAttributes->currencyType;
  } else {
    return;
  }
  UIManager* ui = UIManager::instance();
  if (!inventory->CanAfford(currency, price)) {
    world().log().Log("Not Enough Currency");
    if (ui && currency == item_records::CurrencyType::Gold) ui->DisplayNotEnoughGoldPopup();
    else if (ui) ui->DisplayNotEnoughSilverPopup();
    return;
  }
  if (ui) Show(ui->SemiFullLoading, true);
  if (PlayFabManager* backend = PlayFabManager::instance()) {
    backend->PurchaseItem(gun ? "guns" : "characters", itemId, static_cast<int>(price), currency, nullptr);
  }
}

// Sends the chosen id to the backend, moves the IsSelected flag and updates the inventory, all on
// the catalog's own records.
void ShopManager::SelectItem() {
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  ShopData* shop = ShopData::instance();
  PlayFabManager* backend = PlayFabManager::instance();
  if (currentItemType == ItemType::Gun && ActiveGunAttributes && inventory && shop) {
    const std::string chosen = ActiveGunAttributes->itemID;
    if (backend) backend->UpdateUserData({{"CGID", chosen}});
    const std::string previous = inventory->CurrentSelectedGun ? inventory->CurrentSelectedGun->itemID : "";
    // The old flag is cleared in a separate pass before the new one is set. Choosing the gun that
    // is already selected would otherwise risk clearing the flag just set, since both ids are
    // equal.
    for (const auto& record : shop->GunsObjects) {
      if (record && record->itemID == previous) record->IsSelected = false;
    }
    for (const auto& record : shop->GunsObjects) {
      if (!record || record->itemID != chosen) continue;
      record->IsSelected = true;
      inventory->CurrentSelectedGun = record;
      // Keeps the carousel position so that ReturnToCurrentlySelected can step back to this gun.
      inventory->SelectedGunIndex = ItemIndexGuns;
      // The gun sets the damage the next duel uses, here as on the customization screen.
      inventory->CurrentTotalDamage = record->Damage;
      if (backend) backend->UpdateUserData({{"Damage", std::to_string(record->Damage)}});
      if (CustomizaionSelectionManager* screen = CustomizaionSelectionManager::instance()) screen->UpdateTotalDamageAmountUI();
    }
  } else if (currentItemType == ItemType::Character && ActiveCharacterAttributes && inventory && shop) {
    const std::string chosen = ActiveCharacterAttributes->itemID;
    if (backend) backend->UpdateUserData({{"CCID", chosen}});
    const std::string previous = inventory->CurrentSelectedCharacter ? inventory->CurrentSelectedCharacter->itemID : "";
    // Same two passes as for guns, but a character does not touch the damage total.
    for (const auto& record : shop->CharactersObjects) {
      if (record && record->itemID == previous) record->IsSelected = false;
    }
    for (const auto& record : shop->CharactersObjects) {
      if (!record || record->itemID != chosen) continue;
      record->IsSelected = true;
      inventory->CurrentSelectedCharacter = record;
      inventory->SelectedCharacterIndex = ItemIndexCharacters;
    }
  }
  if (UIManager* ui = UIManager::instance()) {
    Show(ui->SelectButton, false);
    Show(ui->SelectedButton, true);
  }
  // The inventory's selected gun may have changed above, so the copy in the character's hand is
  // rebuilt.
  AttachGunToTheCharacter();
}

// Rebuilds both gun copies from scratch. All checks on the character and its rig come before the
// old copies are destroyed, so an early return there leaves them in place.
void ShopManager::AttachGunToTheCharacter() {
  // The showroom character made at start-up is the body resource, not a carousel record,
  // so the character on show is what counts here: it must hold the player's gun too.
  if (!ActiveGunAttributes || !ActiveGunAttributes->GunPrefab || !activeCharacterItem) return;
  DisableRigidbodies* rig = activeCharacterItem ? activeCharacterItem->GetComponentInChildren<DisableRigidbodies>(true) : nullptr;
  if (!rig || !rig->WeaponHolster || !rig->WeaponHand) return;
  Destroy(world(), tempHolster);
  Destroy(world(), tempHand);
  // The holster copy comes from the gun on the stand and is hidden; the hand copy comes from the
  // inventory's selected gun and is shown. Both are parented beside their rig spots to move with
  // the character.
  engine::GameObject* holster = CopyAt(world(), ActiveGunAttributes->GunPrefab, rig->WeaponHolster, true);
  tempHolster = holster ? holster->ref() : Object();
  Show(tempHolster, false);
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  const item_records::GunRef selected = inventory ? inventory->CurrentSelectedGun : nullptr;
  // The old hand copy is already gone by now, so a player with no selected gun is left
  // empty-handed.
  if (!selected || !selected->GunPrefab) return;
  engine::GameObject* hand = CopyAt(world(), selected->GunPrefab, rig->WeaponHand, true);
  tempHand = hand ? hand->ref() : Object();
  Show(tempHand, true);
}

item_records::GunRef ShopManager::GetGunWithItemID(const std::string& _gunID) const {
  const ShopData* catalog = ShopData::instance();
  return catalog ? LastWithId(catalog->GunsObjects, _gunID) : nullptr;
}

item_records::CharacterRef ShopManager::GetCharacterWithItemID(const std::string& _characterID) const {
  const ShopData* catalog = ShopData::instance();
  return catalog ? LastWithId(catalog->CharactersObjects, _characterID) : nullptr;
}

}  // namespace dustup
