/*
 * Turns refusals into error messages, fans one room text out to its members, and looks up a
 * connection's room.
 */
#include "services/relay/relay_context.h"

#include "services/relay/relay_protocol.h"

namespace dustup::services::relay {

void RelayContext::Refuse(ConnectionId id, const std::string& op, ErrorCode code,
                          const std::string& detail) const {
  std::string message = ErrorText(code);
  // Without a detail the client gets the bare error text, with no dangling colon.
  if (!detail.empty()) message += ": " + detail;
  connections.Send(id, {{"type", wire::kError},
                        {"op", op},
                        {"code", static_cast<int>(code)},
                        {"message", message}});
}

void RelayContext::Broadcast(const Room& room, const std::string& text, ConnectionId except) const {
  for (const Member& member : room.members()) {
    if (member.connection != except) connections.SendText(member.connection, text);
  }
}

// The pointer is borrowed from connection.room and does not keep the room alive; outside the Room
// stage it is null.
Room* RelayContext::RoomOf(const Connection& connection) const {
  if (connection.stage != Stage::Room) return nullptr;
  return connection.room.get();
}

}  // namespace dustup::services::relay
