/*
 * Reads and replaces the item catalogs kept in the catalog_items table. Items and Find share one
 * column list and turn rows into CatalogItem through ReadItem, while ReplaceAll writes the same
 * fields back, with prices as JSON text. Items opens its own read transaction; Find and ReplaceAll
 * rely on the caller's.
 */
#include "services/backend/catalog.h"

#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

// ReadItem picks columns by number, 0 to 6 in this order, so a change here must be matched there.
constexpr const char* kColumns =
    "SELECT catalog_version, item_id, display_name, item_class, prices, custom_data, "
    "lifetime_seconds FROM catalog_items ";

// Prices are stored as a small JSON object; the store wrote them, so a value that does
// not read is a damaged row and simply has no prices.
std::map<std::string, std::uint32_t> ParsePrices(const std::string& text) {
  std::map<std::string, std::uint32_t> prices;
  // With exceptions turned off, bad text gives a discarded value, which fails the object test
  // below.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return prices;
  for (auto& [currency, price] : json.items()) {
    // Negative, fractional and non-numeric prices are skipped; the other currencies of the item
    // are kept.
    if (price.is_number_unsigned()) prices[currency] = price.get<std::uint32_t>();
  }
  return prices;
}

CatalogItem ReadItem(const Statement& row) {
  CatalogItem item;
  item.catalog_version = row.Text(0);
  item.item_id = row.Text(1);
  item.display_name = row.Text(2);
  item.item_class = row.Text(3);
  item.prices = ParsePrices(row.Text(4));
  item.custom_data = row.Text(5);
  // A null column leaves the lifetime unset, which marks an item that does not expire.
  if (!row.IsNull(6)) item.lifetime_seconds = row.Int(6);
  return item;
}

}  // namespace

Catalog::Catalog(Store& store) : store_(store) {}

Result<std::vector<CatalogItem>> Catalog::Items(std::string_view catalog_version) {
  Store::Transaction transaction(store_, Store::Mode::Read);
  Statement rows = store_.Query(
      std::string(kColumns) + "WHERE catalog_version = ? ORDER BY position", catalog_version);
  std::vector<CatalogItem> items;
  while (rows.Step()) items.push_back(ReadItem(rows));
  return items;
}

std::optional<CatalogItem> Catalog::Find(std::string_view catalog_version,
                                         std::string_view item_id) {
  Statement row = store_.Query(std::string(kColumns) + "WHERE catalog_version = ? AND item_id = ?",
                               catalog_version, item_id);
  if (!row.Step()) return std::nullopt;
  return ReadItem(row);
}

void Catalog::ReplaceAll(const std::vector<CatalogItem>& items) {
  store_.Run("DELETE FROM catalog_items");
  // One counter runs across every catalog version. Items sorts within a single version, so gaps in
  // its positions do no harm.
  std::int64_t position = 0;
  for (const CatalogItem& item : items) {
    nlohmann::json prices = item.prices;
    store_.Run(
        "INSERT OR REPLACE INTO catalog_items(catalog_version, item_id, position, display_name, "
        "item_class, prices, custom_data, lifetime_seconds) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        item.catalog_version, item.item_id, position++, item.display_name, item.item_class,
        prices.dump(), item.custom_data, item.lifetime_seconds);
  }
}

}  // namespace dustup::services::backend
