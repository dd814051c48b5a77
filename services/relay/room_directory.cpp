/*
 * Keeps rooms in a map by name and hands them out as shared pointers. Create gives each new room a
 * rising order number, which FindRandom compares to pick the oldest match; Remove only drops the
 * map's own reference.
 */
#include "services/relay/room_directory.h"

namespace dustup::services::relay {

std::string RoomDirectory::UniqueName() {
  std::string name;
  // The counter never goes back, and names a client already took are skipped: with "room-1" in
  // use, the first call returns "room-2".
  do {
    name = "room-" + std::to_string(next_name_++);
  } while (rooms_.count(name) > 0);
  return name;
}

RoomDirectory::Created RoomDirectory::Create(const std::string& name, RoomSettings settings) {
  if (rooms_.size() >= limits_.max_rooms) return {ErrorCode::RoomLimitReached, nullptr};
  std::string chosen = name.empty() ? UniqueName() : name;
  if (rooms_.count(chosen) > 0) return {ErrorCode::GameIdAlreadyExists, nullptr};
  auto room = std::make_shared<Room>(chosen, std::move(settings), next_order_++,
                                     RoomCache(limits_.max_cached_messages, limits_.max_cache_bytes));
  rooms_.emplace(chosen, room);
  return {ErrorCode::Ok, std::move(room)};
}

std::shared_ptr<Room> RoomDirectory::Find(const std::string& name) {
  auto it = rooms_.find(name);
  return it == rooms_.end() ? nullptr : it->second;
}

std::shared_ptr<Room> RoomDirectory::FindRandom(const Properties& filter, int max_players) {
  const std::shared_ptr<Room>* best = nullptr;
  for (auto& [name, room] : rooms_) {
    const RoomSettings& s = room->settings();
    if (!s.open || !s.visible || room->Full() || room->Empty()) continue;
    if (max_players > 0 && s.max_players != max_players) continue;
    if (!room->MatchesFilter(filter)) continue;
    // The map runs by name, where "room-10" comes before "room-2", so age is compared through
    // order().
    if (best == nullptr || room->order() < (*best)->order()) best = &room;
  }
  return best == nullptr ? nullptr : *best;
}

void RoomDirectory::Remove(const std::string& name) { rooms_.erase(name); }

}  // namespace dustup::services::relay
