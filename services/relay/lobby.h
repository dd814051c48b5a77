#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/relay/connections.h"
#include "services/relay/relay_options.h"

namespace dustup::services::relay {

class Room;

// The default lobby: who is in it, and the room list as it was last told to them. Every
// change to a room is published here; members hear only what changed, and a member who
// joins gets the list in pages that each fit one packet.
class Lobby {
 public:
  Lobby(Connections& connections, const RelayLimits& limits)
      : connections_(connections), limits_(limits) {}

  // Adds the member and sends it the whole list.
  void Join(ConnectionId member);
  void Leave(ConnectionId member);
  bool Contains(ConnectionId member) const { return members_.count(member) > 0; }

  // The room as it is now; a room gone from the directory is withdrawn by name.
  void Publish(const Room& room);
  void Withdraw(const std::string& room_name);

  // The list cut into arrays of entries that each fit a packet with room to spare.
  std::vector<nlohmann::json> Pages() const;

 private:
  void Announce(const nlohmann::json& entry);

  struct Listed {
    std::uint64_t order = 0;
    nlohmann::json entry;
  };
  std::vector<const Listed*> InOrder() const;

  Connections& connections_;
  const RelayLimits& limits_;
  std::set<ConnectionId> members_;
  std::map<std::string, Listed> listed_;
};

// What a lobby member must be told so that `before` becomes `after`: the fields that
// changed, marked "changed", or the whole entry when a shown key went away.
nlohmann::json LobbyChange(const nlohmann::json& before, const nlohmann::json& after);

}  // namespace dustup::services::relay
