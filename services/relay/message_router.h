#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "services/relay/relay_context.h"
#include "services/relay/relay_protocol.h"

namespace dustup::services::relay {

// What players of a room send each other: remote calls (plain or kept in the room's
// cache), raised events, networked creations (always cached) and the room's scene load.
// The relay stamps the sender itself; nobody can speak for another player.
//
// This is the relay's busy path, and it takes no lock shared by all rooms: the sender's
// place is read from its own connection, the message is checked and written out before
// any lock, and only the delivery (with the cache, the objects and the scene) runs under
// the lock of the sender's room.
class MessageRouter {
 public:
  explicit MessageRouter(const RelayContext& context) : ctx_(context) {}

  // `place` is where the sender stood as its message came in.
  void RemoteCall(const Connection& sender, const Place& place, const nlohmann::json& message);
  void RaiseEvent(const Connection& sender, const Place& place, const nlohmann::json& message);
  void Instantiate(const Connection& sender, const Place& place, const nlohmann::json& message);
  void LoadScene(const Connection& sender, const Place& place, const nlohmann::json& message);

 private:
  Room* SenderRoom(const Connection& sender, const Place& place, const char* op) const;
  // With the room's lock held: false when the sender has left the room since its message
  // came in (another thread hung up on it).
  bool StillIn(const Connection& sender, const Place& place, const Room& room) const;
  // The send time: the client's own stamp on the shared clock when it is believable (not
  // ahead of the relay, not earlier than its link's one-way time allows), otherwise the
  // time the relay got it.
  std::int64_t SendTime(const Connection& sender, MessageReader& reader) const;
  // Delivers to the others and, when cached, keeps the text for later players.
  // With the room's lock held.
  bool Deliver(const Connection& sender, Room& room, const char* op, const std::string& text,
               int actor, bool cached);

  const RelayContext& ctx_;
};

}  // namespace dustup::services::relay
