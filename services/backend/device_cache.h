#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace dustup::services::backend {

// The player each device seen on this server logs into, so a returning device's login
// reads nothing from the store. A device's binding is made once, with its account, and
// never changed or removed (nothing updates or deletes a device row), so an entry can
// never go stale; only bindings already durable in the store are remembered.
//
// Bounded: entries are kept in two generations; when the newer fills, the older is
// dropped and the newer takes its place, and a device found in the older moves back to
// the newer. Devices that keep logging in stay; those that stopped are forgotten.
class DeviceCache {
 public:
  explicit DeviceCache(std::size_t capacity);

  std::optional<std::string> Find(const std::string& device_id);
  void Remember(const std::string& device_id, const std::string& player_id);
  std::size_t Size();

 private:
  void Insert(const std::string& device_id, std::string player_id);

  std::mutex mutex_;
  std::size_t generation_size_;
  std::unordered_map<std::string, std::string> newer_;
  std::unordered_map<std::string, std::string> older_;
};

}  // namespace dustup::services::backend
