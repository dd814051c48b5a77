#pragma once

#include <string>
#include <vector>

#include "common/item_records.h"
#include "common/single_instance.h"

namespace dustup {

// The item catalog: every gun, character and clothing part the title offers.
// Long-lived; the backend's catalog read fills it at start-up.
class ShopData : public SingleInstance<ShopData> {
 public:
  using CurrencyType = item_records::CurrencyType;
  using CustomizationPartType = item_records::CustomizationPartType;
  using CutomizaionGender = item_records::CutomizaionGender;
  using Guns = item_records::Guns;
  using Characters = item_records::Characters;
  using CustomizationPart = item_records::CustomizationPart;
  using CustomDataFromItems = item_records::CustomDataFromItems;

  CutomizaionGender CurrentSelectedGender = CutomizaionGender::None;
  std::vector<item_records::GunRef> GunsObjects;
  std::vector<item_records::CharacterRef> CharactersObjects;
  std::vector<item_records::PartRef> HatsObjects, HeadsObjects, ShirtsObjects, PantsObjects, BootsObjects;
  engine::Ref<engine::GameObject> CustomizaionPartTemplate;
  engine::Ref<engine::GameObject> CustomizationGunPartTemplate;
  std::vector<engine::Ref<engine::GameObject>> CustomizaionsItemsList;

  // The last record of the slot's list with exactly this id; none for guns and
  // unknown ids.
  item_records::PartRef GetCustomizationPartWithID(const std::string& _itemId,
                                                   CustomizationPartType _type) const;

  // The five clothing parts a fighter wears, each looked up in its own slot; a part the
  // catalog lacks is none.
  struct Outfit {
    item_records::PartRef Hat, Head, Shirt, Pants, Boots;
  };
  Outfit GetOutfitWithIDs(const std::string& _hatID, const std::string& _headID,
                          const std::string& _shirtID, const std::string& _pantsID,
                          const std::string& _bootsID) const;
  // The customization screen's list of entries, made from one of the lists above.
  void FillItems(const std::vector<item_records::PartRef>& _customizationParts);
  void FlushItems();
  void UnloadItems(CustomizationPartType _Index);
  void ConvertGunsToCustomizationItem();
  void BackButtonFromCustomizationParts();

  // The icon resource of an entry: guns by id, parts by body; none for a part of no body.
  static std::string IconPathOf(const CustomizationPart& part);

  // The list of one clothing slot; null for Guns.
  const std::vector<item_records::PartRef>* PartsOf(CustomizationPartType type) const;
  std::vector<item_records::PartRef>* PartsOf(CustomizationPartType type);

  std::string_view ClassName() const override { return "ShopData"; }

 private:
  // A fresh entry beside its template, built from the template's model.
  engine::GameObject* MakeEntry(const engine::Ref<engine::GameObject>& entryTemplate);
};

}  // namespace dustup
