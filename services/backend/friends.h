#pragma once

#include <string>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

class Store;

// Each player's own friends list. A list entry is one-way: standing alone it is a request,
// and the friendship is mutual once the other player adds this one back. Only a player
// himself puts anyone on his list.
class Friends {
 public:
  explicit Friends(Store& store);

  Result<std::vector<FriendInfo>> List(const std::string& player_id);
  Result<Done> Add(const std::string& player_id, const std::string& friend_id, TimePoint now);
  Result<Done> Remove(const std::string& player_id, const std::string& friend_id);

  // Inside a transaction the caller holds.
  bool Has(const std::string& player_id, const std::string& friend_id);
  void Link(const std::string& player_id, const std::string& friend_id, TimePoint now);
  void Unlink(const std::string& player_id, const std::string& friend_id);

 private:
  Store& store_;
};

}  // namespace dustup::services::backend
