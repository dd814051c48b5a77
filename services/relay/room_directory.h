#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "services/relay/relay_options.h"
#include "services/relay/relay_protocol.h"
#include "services/relay/room.h"

namespace dustup::services::relay {

// Every room of the relay, by name. Used with the relay's structure lock held; a room
// lives on, shared, while a message of one of its players is still being forwarded.
class RoomDirectory {
 public:
  explicit RoomDirectory(const RelayLimits& limits) : limits_(limits) {}

  struct Created {
    ErrorCode code = ErrorCode::Ok;
    std::shared_ptr<Room> room;
  };
  // An empty name asks for a unique name of the relay's choosing.
  Created Create(const std::string& name, RoomSettings settings);
  std::shared_ptr<Room> Find(const std::string& name);
  // The oldest room that a random join may enter: open, visible, not full, of exactly
  // `max_players` players (any when 0) and showing every filter pair in its lobby list.
  std::shared_ptr<Room> FindRandom(const Properties& filter, int max_players);
  void Remove(const std::string& name);
  std::size_t size() const { return rooms_.size(); }

 private:
  std::string UniqueName();

  const RelayLimits& limits_;
  std::map<std::string, std::shared_ptr<Room>> rooms_;
  std::uint64_t next_order_ = 1;
  std::uint64_t next_name_ = 1;
};

}  // namespace dustup::services::relay
