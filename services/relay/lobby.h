#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "services/relay/connections.h"

namespace dustup::services::relay {

class Room;

// The default lobby: who is in it, and the room list as it was last told to them. Every
// change to a room is published here; members hear only the entries that changed.
class Lobby {
 public:
  explicit Lobby(Connections& connections) : connections_(connections) {}

  // Adds the member and sends it the whole list.
  void Join(ConnectionId member);
  void Leave(ConnectionId member);
  bool Contains(ConnectionId member) const { return members_.count(member) > 0; }

  // The room as it is now; a room gone from the directory is withdrawn by name.
  void Publish(const Room& room);
  void Withdraw(const std::string& room_name);

  nlohmann::json FullList() const;

 private:
  void Announce(const nlohmann::json& entry);

  struct Listed {
    std::uint64_t order = 0;
    nlohmann::json entry;
  };
  Connections& connections_;
  std::set<ConnectionId> members_;
  std::map<std::string, Listed> listed_;
};

}  // namespace dustup::services::relay
