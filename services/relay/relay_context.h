#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "services/relay/connections.h"
#include "services/relay/lobby.h"
#include "services/relay/relay_clock.h"
#include "services/relay/relay_options.h"
#include "services/relay/relay_protocol.h"
#include "services/relay/room_directory.h"

namespace dustup::services::relay {

// What the request handlers of the relay share. Owned by RelayCore. The handlers of the
// lobby and of rooms coming and going run with the relay's structure lock held, one at a
// time; the forwarding of in-room traffic runs on many threads at once, each holding the
// lock of its room only (see Room).
struct RelayContext {
  const RelayOptions& options;
  Connections& connections;
  RoomDirectory& rooms;
  Lobby& lobby;
  const RelayClock& clock;

  const RelayLimits& limits() const { return options.limits; }
  void Log(const std::string& line) const {
    if (options.log) options.log(line);
  }
  // Answers a request with an error; the connection, its room and everybody else in it
  // carry on as before.
  void Refuse(ConnectionId id, const std::string& op, ErrorCode code,
              const std::string& detail = {}) const;
  // Sends to every member of the room except `except` (0: everybody). With the room's
  // lock held, so every member hears the room in one order.
  void Broadcast(const Room& room, const std::string& text, ConnectionId except = 0) const;
  // For holders of the structure lock.
  Room* RoomOf(const Connection& connection) const;
};

}  // namespace dustup::services::relay
