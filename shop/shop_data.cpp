/*
 * Builds the customization screen's entries from catalog records and looks up clothing records by
 * slot and id. UnloadItems and ConvertGunsToCustomizationItem switch the scroll views, then hand a
 * record list to FillItems, which flushes the old entries and makes new ones for the records of
 * CurrentSelectedGender. Entries are referenced both from CustomizaionsItemsList and from the
 * selection screen, so FlushItems clears the two together.
 */
#include "shop/shop_data.h"

#include "common/scene_objects.h"

#include "backend/play_fab_manager.h"
#include "menu/ui_manager.h"
#include "shop/customizaion_selection_manager.h"
#include "shop/customization_item.h"
#include "shop/entry_template.h"

namespace dustup {

namespace {

using scene_objects::Show;

void ShowViews(bool types, bool parts, bool guns) {
  UIManager* ui = UIManager::instance();
  if (!ui) return;
  Show(ui->CustomizationTypesScrollView, types);
  Show(ui->CustomizationPartsScrollView, parts);
  Show(ui->CustomizationGunsTypesScrollView, guns);
}

}  // namespace

// Guns are tested before the body because their path does not depend on it. A female part with the
// id "cap" gives "ItemIcons/Female/cap"; the path is only composed here, and FillItems checks that
// the resource exists.
std::string ShopData::IconPathOf(const CustomizationPart& part) {
  if (part.CustomizationPartType == CustomizationPartType::Guns) return item_records::GunIconResourcePath(part.itemID);
  switch (part.CustomizationGenderType) {
    case CutomizaionGender::Female: return "ItemIcons/Female/" + part.itemID;
    case CutomizaionGender::Male: return "ItemIcons/Male/" + part.itemID;
    case CutomizaionGender::None: break;
  }
  return {};
}

// Destroys the objects before dropping the refs, since clearing the list alone would leave them in
// the scene. The selection screen is flushed too because FillItems gives it refs to the same
// entries.
void ShopData::FlushItems() {
  for (auto& entry : CustomizaionsItemsList) {
    if (entry) world().Destroy(*entry);
  }
  CustomizaionsItemsList.clear();
  if (CustomizaionSelectionManager* screen = CustomizaionSelectionManager::instance()) screen->FlushItems();
}

// Flushing first makes a repeated call replace the list instead of doubling it. Null records,
// records of another body and records whose template is missing are skipped.
void ShopData::FillItems(const std::vector<item_records::PartRef>& _customizationParts) {
  FlushItems();
  CustomizaionSelectionManager* screen = CustomizaionSelectionManager::instance();
  for (const auto& part : _customizationParts) {
    if (!part || part->CustomizationGenderType != CurrentSelectedGender) continue;
    const bool gun = part->CustomizationPartType == CustomizationPartType::Guns;
    engine::GameObject* entry = MakeEntry(gun ? CustomizationGunPartTemplate : CustomizaionPartTemplate);
    if (!entry) continue;
    entry->SetName("Entry_" + part->itemID);
    const std::string icon = IconPathOf(*part);
    // An icon path with no resource behind it is passed on as an empty name, so the entry is still
    // made.
    const bool hasIcon = !icon.empty() && world().resources().Has(icon);
    if (auto* item = entry->GetComponent<CustomizationItem>()) {
      item->FillData(part->itemID, part->DisplayName, hasIcon ? icon : "", part->Impact, part->CustomizationPartType,
                     part->currencyType, part->Price, part->IsPurchased, part->IsSelected);
      auto* list = screen ? screen->EntriesOf(part->CustomizationPartType) : nullptr;
      if (list) list->push_back(item->RefTo<CustomizationItem>());
    }
    // Listed even when the copy has no CustomizationItem, so that the next flush destroys it.
    CustomizaionsItemsList.push_back(entry->ref());
    entry->SetActive(true);
  }
}

// The copy gets the template's parent, which puts it in the same container. Returns null if the
// template or its EntryTemplate is missing.
engine::GameObject* ShopData::MakeEntry(const engine::Ref<engine::GameObject>& entryTemplate) {
  const EntryTemplate* model = entryTemplate ? entryTemplate->GetComponent<EntryTemplate>() : nullptr;
  if (!model) return nullptr;
  engine::Transform& place = entryTemplate->transform();
  return world().Instantiate(model->Entry, place.Position(), place.Rotation(), place.Parent());
}

void ShopData::UnloadItems(CustomizationPartType _Index) {
  ShowViews(false, true, false);
  // PartsOf gives null for Guns, so that slot switches the views but leaves the present entries
  // alone; guns are listed by ConvertGunsToCustomizationItem.
  if (const auto* parts = PartsOf(_Index)) FillItems(*parts);
}

void ShopData::ConvertGunsToCustomizationItem() {
  const PlayFabManager* backend = PlayFabManager::instance();
  // Without a backend, or with any value other than "Female", the guns are marked Male. FillItems
  // then compares that mark with CurrentSelectedGender, so guns are listed only while the two
  // agree.
  const bool female = backend && backend->SelectedGender == "Female";
  std::vector<item_records::PartRef> guns;
  for (const auto& gun : GunsObjects) {
    if (!gun) continue;
    auto part = item_records::ConvertGunToCustomizationPart(*gun);
    // Every gun fits whichever body the showroom shows.
    part->CustomizationGenderType = female ? CutomizaionGender::Female : CutomizaionGender::Male;
    guns.push_back(part);
  }
  ShowViews(false, false, true);
  FillItems(guns);
}

void ShopData::BackButtonFromCustomizationParts() {
  ShowViews(true, false, false);
  if (CustomizaionSelectionManager* screen = CustomizaionSelectionManager::instance()) {
    screen->ResetHealth();
    screen->ResetDamage();
  }
}

// The returned pointer refers to the member list itself, so it is valid only as long as this
// ShopData.
const std::vector<item_records::PartRef>* ShopData::PartsOf(CustomizationPartType type) const {
  switch (type) {
    case CustomizationPartType::Hats: return &HatsObjects;
    case CustomizationPartType::Heads: return &HeadsObjects;
    case CustomizationPartType::Shirts: return &ShirtsObjects;
    case CustomizationPartType::Pants: return &PantsObjects;
    case CustomizationPartType::Boots: return &BootsObjects;
    case CustomizationPartType::Guns: return nullptr;
  }
  return nullptr;
}

std::vector<item_records::PartRef>* ShopData::PartsOf(CustomizationPartType type) {
  // Casting const away is allowed here because this overload runs on a non-const object; the const
  // was added only to reuse the switch above.
  return const_cast<std::vector<item_records::PartRef>*>(std::as_const(*this).PartsOf(type));
}

ShopData::Outfit ShopData::GetOutfitWithIDs(const std::string& _hatID, const std::string& _headID,
                                            const std::string& _shirtID, const std::string& _pantsID,
                                            const std::string& _bootsID) const {
  // The order must match the fields of Outfit. All five have the same type, so a swapped pair
  // would still compile and put a hat in the head slot.
  return {GetCustomizationPartWithID(_hatID, CustomizationPartType::Hats),
          GetCustomizationPartWithID(_headID, CustomizationPartType::Heads),
          GetCustomizationPartWithID(_shirtID, CustomizationPartType::Shirts),
          GetCustomizationPartWithID(_pantsID, CustomizationPartType::Pants),
          GetCustomizationPartWithID(_bootsID, CustomizationPartType::Boots)};
}

item_records::PartRef ShopData::GetCustomizationPartWithID(const std::string& _itemId,
                                                           CustomizationPartType _type) const {
  const auto* parts = PartsOf(_type);
  if (!parts) return nullptr;
  item_records::PartRef found;
  // The scan goes on after a match, so of two records with the same id the later one is returned.
  for (const auto& part : *parts) {
    if (part && part->itemID == _itemId) found = part;
  }
  return found;
}

}  // namespace dustup
