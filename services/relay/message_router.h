#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "services/relay/relay_context.h"
#include "services/relay/relay_protocol.h"

namespace dustup::services::relay {

// What players of a room send each other: remote calls (plain or kept in the room's
// cache), raised events, networked creations (always cached) and the room's scene load.
// The relay stamps the sender itself; nobody can speak for another player.
class MessageRouter {
 public:
  explicit MessageRouter(const RelayContext& context) : ctx_(context) {}

  void RemoteCall(Connection& sender, const nlohmann::json& message);
  void RaiseEvent(Connection& sender, const nlohmann::json& message);
  void Instantiate(Connection& sender, const nlohmann::json& message);
  void LoadScene(Connection& sender, const nlohmann::json& message);

 private:
  Room* SenderRoom(const Connection& sender, const char* op) const;
  // The send time: the client's own stamp on the shared clock when it is believable
  // (not ahead of the relay, not too old), otherwise the time the relay got it.
  std::int64_t SendTime(MessageReader& reader) const;
  // Delivers to the others and, when cached, keeps the text for later players.
  bool Deliver(Connection& sender, Room& room, const char* op, const nlohmann::json& out,
               bool cached);

  const RelayContext& ctx_;
};

}  // namespace dustup::services::relay
