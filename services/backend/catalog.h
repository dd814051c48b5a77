#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

class Store;

// The title's item catalogs, one per catalog version, in the order the designers wrote.
class Catalog {
 public:
  explicit Catalog(Store& store);

  Result<std::vector<CatalogItem>> Items(std::string_view catalog_version);

  // Inside a transaction the caller holds.
  std::optional<CatalogItem> Find(std::string_view catalog_version, std::string_view item_id);
  void ReplaceAll(const std::vector<CatalogItem>& items);

 private:
  Store& store_;
};

}  // namespace dustup::services::backend
