/*
 * Builds resource paths from item ids and converts guns and gender names into the forms the
 * customization code uses, keeping no state between calls.
 */
#include "common/item_records.h"

namespace dustup::item_records {

std::string GunResourcePath(const std::string& itemID) { return "guns/" + itemID; }
std::string GunIconResourcePath(const std::string& itemID) { return "guns/GunIcons/" + itemID; }
std::string CharacterResourcePath(const std::string& itemID) { return "characters/" + itemID; }

// The part is a snapshot: buying or selecting the gun later does not change it. The gun's prefab
// is not carried over, so Object stays unset.
PartRef ConvertGunToCustomizationPart(const Guns& gun) {
  auto part = std::make_shared<CustomizationPart>();
  part->DisplayName = gun.DisplayName;
  part->itemID = gun.itemID;
  part->currencyType = gun.currencyType;
  part->CustomizationPartType = CustomizationPartType::Guns;
  part->CustomizationGenderType = CutomizaionGender::None;
  part->Price = gun.Price;
  part->Impact = gun.Damage;
  part->IsPurchased = gun.IsPurchased;
  part->IsSelected = gun.IsSelected;
  return part;
}

// The match is case-sensitive, so "male" gives None.
CutomizaionGender ParseGender(const std::string& gender) {
  if (gender == "Male") return CutomizaionGender::Male;
  if (gender == "Female") return CutomizaionGender::Female;
  return CutomizaionGender::None;
}

}  // namespace dustup::item_records
