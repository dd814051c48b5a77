/*
 * Looks up and remembers device logins under one mutex, which Insert expects its callers to hold.
 * Find tries the newer map first, so the newer binding wins.
 */
#include "services/backend/device_cache.h"

#include <algorithm>
#include <utility>

namespace dustup::services::backend {

DeviceCache::DeviceCache(std::size_t capacity)
    : generation_size_(std::max<std::size_t>(1, capacity / 2)) {}

std::optional<std::string> DeviceCache::Find(const std::string& device_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = newer_.find(device_id);
  if (found != newer_.end()) return found->second;
  auto old = older_.find(device_id);
  if (old == older_.end()) return std::nullopt;
  // The value is moved out and its entry erased before Insert, which may replace older_ and with
  // it the entry the iterator points to.
  std::string player_id = std::move(old->second);
  older_.erase(old);
  Insert(device_id, player_id);
  return player_id;
}

void DeviceCache::Remember(const std::string& device_id, const std::string& player_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  older_.erase(device_id);
  Insert(device_id, player_id);
}

std::size_t DeviceCache::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return newer_.size() + older_.size();
}

// Under the lock.
void DeviceCache::Insert(const std::string& device_id, std::string player_id) {
  if (newer_.size() >= generation_size_) {
    older_ = std::move(newer_);
    // A moved-from map has no guaranteed content, so it is emptied explicitly.
    newer_.clear();
  }
  newer_[device_id] = std::move(player_id);
}

}  // namespace dustup::services::backend
