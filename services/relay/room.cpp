/*
 * Keeps one room's players, object owners and lobby view, and renders them as JSON. Add issues the
 * actor number that object ownership and the cache go by, and Remove uses it to clear both.
 * Filtering and the lobby entry share LobbyPropertiesOf, so a filter can match only what the lobby
 * shows. Nothing here locks mutex_; that is left to the caller.
 */
#include "services/relay/room.h"

#include <algorithm>

namespace dustup::services::relay {

Room::Room(std::string name, RoomSettings settings, std::uint64_t order, RoomCache cache)
    : name_(std::move(name)), settings_(std::move(settings)), order_(order),
      cache_(std::move(cache)) {}

// Numbers are not reused: if actor 1 of 1 and 2 leaves, the next player gets 3. Appending keeps
// entry order, which MasterActor relies on. Capacity is not checked here.
int Room::Add(ConnectionId connection, std::string user_id) {
  int actor = next_actor_++;
  members_.push_back({actor, connection, std::move(user_id)});
  return actor;
}

std::optional<Member> Room::Remove(ConnectionId connection) {
  auto it = std::find_if(members_.begin(), members_.end(),
                         [connection](const Member& m) { return m.connection == connection; });
  if (it == members_.end()) return std::nullopt;
  // Copied first, because erase invalidates the iterator and the actor number is still needed for
  // the cleanup below.
  Member gone = *it;
  members_.erase(it);
  cache_.RemoveSender(gone.actor);
  std::erase_if(objects_, [&](const auto& entry) { return entry.second == gone.actor; });
  return gone;
}

const Member* Room::FindActor(int actor) const {
  for (const Member& m : members_) {
    if (m.actor == actor) return &m;
  }
  return nullptr;
}

const Member* Room::FindConnection(ConnectionId connection) const {
  for (const Member& m : members_) {
    if (m.connection == connection) return &m;
  }
  return nullptr;
}

Properties LobbyPropertiesOf(const RoomSettings& settings) {
  Properties shown;
  for (const std::string& key : settings.lobby_keys) {
    auto it = settings.properties.find(key);
    // A repeated key changes nothing, since insert keeps the existing entry.
    if (it != settings.properties.end()) shown.insert(*it);
  }
  return shown;
}

std::size_t PropertyBytes(const Properties& properties) {
  std::size_t bytes = 0;
  for (const auto& [key, value] : properties) bytes += key.size() + value.size();
  return bytes;
}

Properties Room::LobbyProperties() const { return LobbyPropertiesOf(settings_); }

// An empty filter matches any room; a property missing from lobby_keys fails the match even if its
// value is equal.
bool Room::MatchesFilter(const Properties& filter) const {
  Properties shown = LobbyProperties();
  return std::all_of(filter.begin(), filter.end(), [&](const auto& wanted) {
    auto it = shown.find(wanted.first);
    return it != shown.end() && it->second == wanted.second;
  });
}

// False when the id is taken, and the earlier owner then stays.
bool Room::AddObject(int id, int owner) { return objects_.emplace(id, owner).second; }

int Room::ObjectCount(int owner) const {
  return static_cast<int>(std::count_if(objects_.begin(), objects_.end(),
                                        [owner](const auto& e) { return e.second == owner; }));
}

nlohmann::json Room::Describe() const {
  return {{"name", name_},
          {"max_players", settings_.max_players},
          {"open", settings_.open},
          {"visible", settings_.visible},
          {"properties", settings_.properties},
          {"lobby_keys", settings_.lobby_keys}};
}

nlohmann::json DescribeMember(const Member& member) {
  return {{"actor", member.actor}, {"user_id", member.user_id}};
}

nlohmann::json Room::DescribePlayers() const {
  nlohmann::json players = nlohmann::json::array();
  for (const Member& m : members_) players.push_back(DescribeMember(m));
  return players;
}

// A full or closed room is still listed, with its counts and open flag.
std::optional<nlohmann::json> Room::LobbyEntry() const {
  if (!settings_.visible || members_.empty()) return std::nullopt;
  return nlohmann::json{{"name", name_},
                        {"properties", LobbyProperties()},
                        {"player_count", members_.size()},
                        {"max_players", settings_.max_players},
                        {"open", settings_.open}};
}

}  // namespace dustup::services::relay
