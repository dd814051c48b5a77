#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

class Store;

// A player's key-value record. Each value carries its own permission: the owner reads
// everything, other players only the public values. What a player may keep is bounded in
// keys and bytes; a write past the bound is refused whole.
class PlayerData {
 public:
  explicit PlayerData(Store& store);

  Result<DataMap> Get(const std::string& owner_id, const std::vector<std::string>& keys,
                      bool viewer_is_owner);
  Result<Done> Update(const std::string& player_id, const UpdateDataRequest& request,
                      TimePoint now);

  // Inside a transaction the caller holds.
  DataMap Read(const std::string& owner_id, const std::vector<std::string>& keys,
               bool viewer_is_owner);
  void Write(const std::string& player_id, const std::string& key, const std::string& value,
             DataPermission permission, TimePoint now);

 private:
  struct Usage {
    std::size_t keys = 0;
    std::size_t bytes = 0;  // keys and values together
  };

  Error Validate(const UpdateDataRequest& request) const;
  Usage Measure(const std::string& player_id);
  static Error CheckQuota(const Usage& before, const Usage& after);

  Store& store_;
};

}  // namespace dustup::services::backend
