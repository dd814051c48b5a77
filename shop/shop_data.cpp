#include "shop/shop_data.h"

#include "common/scene_objects.h"

#include "backend/play_fab_manager.h"
#include "menu/ui_manager.h"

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

std::string ShopData::IconPathOf(const CustomizationPart& part) {
  if (part.CustomizationPartType == CustomizationPartType::Guns) return item_records::GunIconResourcePath(part.itemID);
  switch (part.CustomizationGenderType) {
    case CutomizaionGender::Female: return "ItemIcons/Female/" + part.itemID;
    case CutomizaionGender::Male: return "ItemIcons/Male/" + part.itemID;
    case CutomizaionGender::None: break;
  }
  return {};
}

void ShopData::FlushItems() {
  for (auto& entry : CustomizaionsItemsList) {
    if (entry) world().Destroy(*entry);
  }
  CustomizaionsItemsList.clear();
}

void ShopData::FillItems(const std::vector<item_records::PartRef>& _customizationParts) {
  FlushItems();
  for (const auto& part : _customizationParts) {
    if (!part || part->CustomizationGenderType != CurrentSelectedGender) continue;
    const bool gun = part->CustomizationPartType == CustomizationPartType::Guns;
    engine::GameObject* entryTemplate = (gun ? CustomizationGunPartTemplate : CustomizaionPartTemplate).get();
    if (!entryTemplate) continue;
    // An entry is a fresh object beside its template: its name, the item's name and icon.
    engine::Transform* parent = entryTemplate->transform().Parent();
    engine::GameObject& entry = world().CreateGameObject(entryTemplate->name(), parent ? &parent->gameObject() : nullptr);
    entry.AddComponent<engine::Text>().text = part->DisplayName;
    const std::string icon = IconPathOf(*part);
    if (!icon.empty()) entry.AddComponent<engine::Image>().sprite = icon;
    CustomizaionsItemsList.push_back(entry.ref());
    entry.SetActive(true);
  }
}

void ShopData::UnloadItems(CustomizationPartType _Index) {
  ShowViews(false, true, false);
  if (const auto* parts = PartsOf(_Index)) FillItems(*parts);
}

void ShopData::ConvertGunsToCustomizationItem() {
  const PlayFabManager* backend = PlayFabManager::instance();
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
}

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
  return const_cast<std::vector<item_records::PartRef>*>(std::as_const(*this).PartsOf(type));
}

ShopData::Outfit ShopData::GetOutfitWithIDs(const std::string& _hatID, const std::string& _headID,
                                            const std::string& _shirtID, const std::string& _pantsID,
                                            const std::string& _bootsID) const {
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
  for (const auto& part : *parts) {
    if (part && part->itemID == _itemId) found = part;
  }
  return found;
}

}  // namespace dustup
