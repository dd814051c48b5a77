#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/relay/connections.h"
#include "services/relay/match_referee.h"
#include "services/relay/room_cache.h"

namespace dustup::services::relay {

using Properties = std::map<std::string, std::string>;

struct RoomSettings {
  int max_players = 2;
  bool open = true;
  bool visible = true;
  Properties properties;
  // Keys whose values the lobby's room list shows and random joins filter on. Listed as
  // the client sent them: a key named twice, or a key with no property, is harmless.
  std::vector<std::string> lobby_keys;
};

struct Member {
  int actor = 0;
  ConnectionId connection = 0;
  std::string user_id;
};

// One room: its players in the order they entered, its properties and flags, the scene
// it plays, its networked objects and its message cache.
//
// The room's own lock is what the forwarding of its players' traffic takes, and the only
// lock it takes that is not one connection's: rooms never wait for each other. Everything
// sent to the room's players is sent with it held, so they all hear the room's events in
// one order. The players and the settings change only with both the relay's structure
// lock and this one held (read with either); the scene, the objects, the cache and the
// referee only with this one held.
class Room {
 public:
  Room(std::string name, RoomSettings settings, std::uint64_t order, RoomCache cache);

  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  std::mutex& mutex() const { return mutex_; }
  const std::string& name() const { return name_; }
  std::uint64_t order() const { return order_; }
  RoomSettings& settings() { return settings_; }
  const RoomSettings& settings() const { return settings_; }

  int Add(ConnectionId connection, std::string user_id);  // the new actor number
  std::optional<Member> Remove(ConnectionId connection);
  const std::vector<Member>& members() const { return members_; }
  const Member* FindActor(int actor) const;
  const Member* FindConnection(ConnectionId connection) const;
  bool Empty() const { return members_.empty(); }
  bool Full() const { return static_cast<int>(members_.size()) >= settings_.max_players; }
  // The earliest player still in the room.
  int MasterActor() const { return members_.empty() ? 0 : members_.front().actor; }

  // Only the lobby-visible part of the properties.
  Properties LobbyProperties() const;
  bool MatchesFilter(const Properties& filter) const;

  int scene() const { return scene_; }
  void SetScene(int scene) { scene_ = scene; }

  RoomCache& cache() { return cache_; }
  // The referee of the match the room holds; with this room's lock held.
  MatchReferee& referee() { return referee_; }
  const MatchReferee& referee() const { return referee_; }
  // Networked objects: ids in use, how many each actor owns.
  bool AddObject(int id, int owner);
  void RemoveObject(int id) { objects_.erase(id); }
  int ObjectCount(int owner) const;

  // The room as its players see it when they join.
  nlohmann::json Describe() const;
  nlohmann::json DescribePlayers() const;
  // The room's entry in the lobby list; none when the lobby must not show it.
  std::optional<nlohmann::json> LobbyEntry() const;

 private:
  mutable std::mutex mutex_;
  std::string name_;
  RoomSettings settings_;
  std::uint64_t order_;
  std::vector<Member> members_;
  int next_actor_ = 1;
  int scene_ = -1;
  std::map<int, int> objects_;  // id → owner
  RoomCache cache_;
  MatchReferee referee_;
};

nlohmann::json DescribeMember(const Member& member);
// The properties whose keys the settings name as lobby-visible, and their size in bytes
// (keys and values together), which the lobby's bound is on.
Properties LobbyPropertiesOf(const RoomSettings& settings);
std::size_t PropertyBytes(const Properties& properties);

}  // namespace dustup::services::relay
