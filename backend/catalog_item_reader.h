#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "common/item_records.h"
#include "platform/backend_client/backend_models.h"
#include "platform/engine/resources.h"

namespace dustup::catalog_item_reader {

// The highest price the game takes from the catalog. The shop hands prices on as int,
// so anything above the int's range would turn negative there; a price above this one is
// taken as this one (no balance reaches it, and the backend charges its own price).
inline constexpr std::uint32_t kMaxPrice = 1'000'000'000;

// A catalog item's price: "CH" before "GD"; neither is silver at 0 (free). `capped` says
// the catalog asked for more than kMaxPrice.
struct Price {
  item_records::CurrencyType currency = item_records::CurrencyType::Cash;
  std::uint32_t amount = 0;
  bool capped = false;
};
Price PriceOf(const std::map<std::string, std::uint32_t>& prices);

// The clothing slot of a catalog version ("Hats" … "Boots"); none for any other.
std::optional<item_records::CustomizationPartType> PartTypeOf(const std::string& catalogVersion);
// "Hats Done", "heads Done", ... as the catalog read logs them.
std::string PartDoneLine(item_records::CustomizationPartType type);

// Records made from catalog items. Guns and characters need their model resource and
// give none without it. A clothing part needs custom data that is a JSON object: a part
// without one cannot say which body it fits or how much health it adds, so it gives none
// and `problem` says why. A member of the wrong type keeps its default and is reported in
// `problem` too, while the record is still made.
item_records::GunRef ReadGun(const platform::CatalogItem& item, const engine::Resources& resources,
                             std::string* problem);
item_records::CharacterRef ReadCharacter(const platform::CatalogItem& item, const engine::Resources& resources);
item_records::PartRef ReadPart(const platform::CatalogItem& item, item_records::CustomizationPartType type,
                               std::string* problem);

}  // namespace dustup::catalog_item_reader
