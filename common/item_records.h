#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/resources.h"

namespace dustup::item_records {

// Silver is the backend's "CH", gold its "GD".
enum class CurrencyType { Cash = 0, Gold = 1 };
enum class CustomizationPartType { Hats = 0, Heads = 1, Shirts = 2, Pants = 3, Boots = 4, Guns = 5 };
enum class CutomizaionGender { Male = 0, Female = 1, None = 2 };

struct Guns {
  std::string DisplayName;
  std::string itemID;
  CurrencyType currencyType = CurrencyType::Cash;
  std::uint32_t Price = 0;
  int Damage = 0;
  engine::Prefab GunPrefab;
  bool IsPurchased = false;
  bool IsSelected = false;
};

struct Characters {
  std::string DisplayName;
  std::string itemID;
  CurrencyType currencyType = CurrencyType::Cash;
  std::uint32_t Price = 0;
  engine::Prefab CharacterPrefab;
  bool IsPurchased = false;
  bool IsSelected = false;
};

struct CustomizationPart {
  std::string DisplayName;
  std::string itemID;
  CurrencyType currencyType = CurrencyType::Cash;
  item_records::CustomizationPartType CustomizationPartType = item_records::CustomizationPartType::Hats;
  CutomizaionGender CustomizationGenderType = CutomizaionGender::None;
  engine::Ref<engine::GameObject> Object;
  std::uint32_t Price = 0;
  int Impact = 0;
  bool IsPurchased = false;
  bool IsSelected = false;
};

struct CustomDataFromItems {
  std::pair<std::string, std::string> dataStrings;
};

// Records are shared: the catalog owns them and everyone else points at the same one.
using GunRef = std::shared_ptr<Guns>;
using CharacterRef = std::shared_ptr<Characters>;
using PartRef = std::shared_ptr<CustomizationPart>;

// The resource paths of an item's model and icon.
std::string GunResourcePath(const std::string& itemID);
std::string GunIconResourcePath(const std::string& itemID);
std::string CharacterResourcePath(const std::string& itemID);

// A gun shown in the customization list: a new record, the only kind of copy, whose
// impact is the gun's damage.
PartRef ConvertGunToCustomizationPart(const Guns& gun);

// "Male", "Female" or anything else (None).
CutomizaionGender ParseGender(const std::string& gender);

}  // namespace dustup::item_records
