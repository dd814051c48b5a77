#include "services/backend/fighter_book.h"

#include <array>
#include <nlohmann/json.hpp>

#include "services/backend/catalog.h"
#include "services/backend/player_data.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

struct Slot {
  const char* key;      // the player-data key naming what is worn
  const char* catalog;  // the catalog it comes from
};

constexpr std::array<Slot, 4> kHealthSlots{
    {{"CHID", "Hats"}, {"CSID", "Shirts"}, {"CPID", "Pants"}, {"CBID", "Boots"}}};
constexpr Slot kGun{"CGID", "guns"};

bool Owns(Store& store, const CatalogItem& item, const std::string& player) {
  bool free = !item.prices.empty();
  for (const auto& [currency, price] : item.prices) free = free && price == 0;
  if (free) return true;
  return store
      .Query("SELECT 1 FROM inventory WHERE player_id = ? AND catalog_version = ? AND item_id = ?",
             player, item.catalog_version, item.item_id)
      .Step();
}

// The figure a worn item gives, when the player owns it and the catalog names one.
std::optional<int> Figure(Store& store, Catalog& catalog, const DataMap& worn, const Slot& slot,
                          const char* field, const std::string& player) {
  auto id = worn.find(slot.key);
  if (id == worn.end()) return std::nullopt;
  std::optional<CatalogItem> item = catalog.Find(slot.catalog, id->second.value);
  if (!item || !Owns(store, *item, player)) return std::nullopt;
  nlohmann::json data = nlohmann::json::parse(item->custom_data, nullptr, false);
  if (!data.is_object() || !data.contains(field) || !data[field].is_number_integer()) return std::nullopt;
  const int value = data[field].get<int>();
  return value > 0 ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

void FighterBook::Refresh(Store& store, Catalog& catalog, PlayerData& player_data,
                          const std::string& player) {
  std::vector<std::string> keys{kGun.key};
  for (const Slot& slot : kHealthSlots) keys.push_back(slot.key);
  const DataMap worn = player_data.Read(player, keys, true);
  relay::FighterTerms terms;
  terms.player = player;
  for (const Slot& slot : kHealthSlots) {
    terms.health += Figure(store, catalog, worn, slot, "Health", player).value_or(kSlotHealth);
  }
  terms.damage = Figure(store, catalog, worn, kGun, "Damage", player).value_or(kBareDamage);
  std::lock_guard<std::mutex> lock(mutex_);
  fighters_[player] = std::move(terms);
}

std::optional<relay::FighterTerms> FighterBook::Find(const std::string& player) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = fighters_.find(player);
  if (found == fighters_.end()) return std::nullopt;
  return found->second;
}

}  // namespace dustup::services::backend
