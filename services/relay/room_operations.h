#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "services/relay/relay_context.h"

namespace dustup::services::relay {

// The lobby and the rooms as a client drives them: join the lobby, create, join by name,
// join at random (or open the room when none matches), leave, and change a room's properties and flags. Every one runs with the
// relay's structure lock held, and takes a room's own lock too while it changes the room
// or speaks to its players.
class RoomOperations {
 public:
  explicit RoomOperations(const RelayContext& context) : ctx_(context) {}

  void JoinLobby(Connection& connection);
  void Create(Connection& connection, const nlohmann::json& message);
  void Join(Connection& connection, const nlohmann::json& message);
  void JoinRandom(Connection& connection, const nlohmann::json& message);
  void Leave(Connection& connection);
  void Set(Connection& connection, const nlohmann::json& message);
  // The connection is going away: it leaves its room and the lobby without a word to it.
  void Drop(Connection& connection);

 private:
  bool ReadProperties(const nlohmann::json* object, Properties& out, ErrorCode& code,
                      std::string& problem) const;
  void Enter(Connection& connection, const std::shared_ptr<Room>& room, bool created);
  void Depart(Connection& connection, bool tell_leaver);
  bool CheckCanJoin(const Connection& connection, const char* op);
  // Reads a room's options (name, size, flags, properties, lobby keys); false, with the
  // refusal of `op` sent, when they are not acceptable.
  bool ReadRoomOptions(const Connection& connection, const char* op, const nlohmann::json& options, std::string& name,
                       RoomSettings& settings) const;
  void CreateAndEnter(Connection& connection, const char* op, const std::string& name, RoomSettings settings);
  // False, with the refusal sent, when the room would show the lobby too much.
  bool CheckLobbyShare(const Connection& connection, const char* op, const RoomSettings& settings) const;

  const RelayContext& ctx_;
};

}  // namespace dustup::services::relay
