/*
 * Turns backend catalog items into gun, character and clothing records. The three readers share
 * PriceOf, which picks the currency and caps the amount. Guns and characters are checked against
 * the resources before anything else, whereas a part depends on its custom data being readable.
 * Faults that still leave a usable record are added to the caller's problem text, and the record
 * is returned all the same.
 */
#include "backend/catalog_item_reader.h"

#include "shop/inventory_records.h"

namespace dustup::catalog_item_reader {

using item_records::CurrencyType;
using item_records::CustomizationPartType;

namespace {

// The limit itself still counts as a normal price: 1000000000 passes unmarked, 1000000001 comes
// back as 1000000000 with `capped` set.
Price Bounded(CurrencyType currency, std::uint32_t amount) {
  if (amount > kMaxPrice) return {currency, kMaxPrice, true};
  return {currency, amount, false};
}

std::string PriceProblem(const platform::CatalogItem& item) {
  return item.ItemId + ": price above " + std::to_string(kMaxPrice) + ", taken as " + std::to_string(kMaxPrice);
}

// Several problems of one item share its line.
void AddProblem(std::string* problem, const std::string& line) {
  // A null `problem` means the caller does not want the report, so the readers can pass it on
  // unchecked.
  if (!problem) return;
  // The text is appended to whatever the string already holds, so a caller that wants one line per
  // item must start each with an empty string.
  if (!problem->empty()) *problem += "; ";
  *problem += line;
}

}  // namespace

Price PriceOf(const std::map<std::string, std::uint32_t>& prices) {
  // Being listed decides, not the amount: {"CH": 0, "GD": 5} is a silver price of 0, and the gold
  // price is not looked at.
  if (auto ch = prices.find("CH"); ch != prices.end()) return Bounded(CurrencyType::Cash, ch->second);
  if (auto gd = prices.find("GD"); gd != prices.end()) return Bounded(CurrencyType::Gold, gd->second);
  return {};
}

std::optional<CustomizationPartType> PartTypeOf(const std::string& catalogVersion) {
  // The match is exact, case included.
  if (catalogVersion == "Hats") return CustomizationPartType::Hats;
  if (catalogVersion == "Heads") return CustomizationPartType::Heads;
  if (catalogVersion == "Shirts") return CustomizationPartType::Shirts;
  if (catalogVersion == "Pants") return CustomizationPartType::Pants;
  if (catalogVersion == "Boots") return CustomizationPartType::Boots;
  return std::nullopt;
}

std::string PartDoneLine(CustomizationPartType type) {
  // With no default case, a compiler can warn when a part type is added. Guns have no line and
  // give the empty text, as does a value outside the enum.
  switch (type) {
    case CustomizationPartType::Hats: return "Hats Done";
    case CustomizationPartType::Heads: return "heads Done";
    case CustomizationPartType::Shirts: return "Shirts Done";
    case CustomizationPartType::Pants: return "Pants Done";
    case CustomizationPartType::Boots: return "Boots Done";
    case CustomizationPartType::Guns: break;
  }
  return {};
}

item_records::GunRef ReadGun(const platform::CatalogItem& item, const engine::Resources& resources,
                             std::string* problem) {
  const std::string path = item_records::GunResourcePath(item.ItemId);
  // Leaves before `problem` is touched, so a gun without a model is skipped silently.
  if (!resources.Has(path)) return nullptr;
  auto gun = std::make_shared<item_records::Guns>();
  gun->itemID = item.ItemId;
  gun->DisplayName = item.DisplayName;
  const Price price = PriceOf(item.VirtualCurrencyPrices);
  gun->currencyType = price.currency;
  gun->Price = price.amount;
  gun->GunPrefab = resources.Load(path);
  std::string error;
  // Parsing can give data and an error together, when only some members are bad. If it gives no
  // data, Damage keeps the record's default.
  if (auto data = inventory_records::ParseWeaponItemData(item.CustomData, &error)) gun->Damage = data->Damage;
  // Must follow the assignment above, as the report names the damage the gun ends up with.
  if (!error.empty()) AddProblem(problem, item.ItemId + ": custom data " + error + "; damage " + std::to_string(gun->Damage));
  if (price.capped) AddProblem(problem, PriceProblem(item));
  return gun;
}

// Built like ReadGun, but custom data is not read and there is no problem text; a price above the
// limit is still lowered by PriceOf.
item_records::CharacterRef ReadCharacter(const platform::CatalogItem& item, const engine::Resources& resources) {
  const std::string path = item_records::CharacterResourcePath(item.ItemId);
  if (!resources.Has(path)) return nullptr;
  auto character = std::make_shared<item_records::Characters>();
  character->itemID = item.ItemId;
  character->DisplayName = item.DisplayName;
  const Price price = PriceOf(item.VirtualCurrencyPrices);
  character->currencyType = price.currency;
  character->Price = price.amount;
  character->CharacterPrefab = resources.Load(path);
  return character;
}

item_records::PartRef ReadPart(const platform::CatalogItem& item, CustomizationPartType type, std::string* problem) {
  std::string error;
  auto data = inventory_records::ParseCharacterItemData(item.CustomData, &error);
  // The one fatal case: `problem` is set outright here, not appended to, since no record comes of
  // the item.
  if (!data) {
    if (problem) *problem = item.ItemId + ": custom data " + error + "; the part is left out";
    return nullptr;
  }
  // Data with an error means some members kept their defaults; the part is still made from the
  // rest.
  if (!error.empty()) AddProblem(problem, item.ItemId + ": custom data " + error);
  auto part = std::make_shared<item_records::CustomizationPart>();
  part->itemID = item.ItemId;
  part->DisplayName = item.DisplayName;
  const Price price = PriceOf(item.VirtualCurrencyPrices);
  part->currencyType = price.currency;
  part->Price = price.amount;
  if (price.capped) AddProblem(problem, PriceProblem(item));
  part->CustomizationPartType = type;
  part->Impact = data->Health;
  // Only the exact text "Female" gives Female; any other value, an empty one included, gives Male.
  part->CustomizationGenderType =
      data->Gender == "Female" ? item_records::CutomizaionGender::Female : item_records::CutomizaionGender::Male;
  return part;
}

}  // namespace dustup::catalog_item_reader
