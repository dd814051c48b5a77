#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/math.h"
#include "platform/realtime/realtime_listener.h"
#include "platform/realtime/realtime_types.h"

namespace dustup::platform {

// The realtime multiplayer service as one phone sees it. A World without one is
// offline: never in a room.
//
// Beyond the four room queries every operation has an offline default (refused, empty),
// so a stand-in that only answers the queries stays valid. Requests return whether they
// were sent; their outcome arrives later as a notification to the listeners, always from
// the World's inbox. The queries answer from what the notifications delivered so far.
class RealtimeClient {
 public:
  using Properties = std::map<std::string, std::string>;

  virtual ~RealtimeClient() = default;
  virtual bool InRoom() const = 0;
  virtual bool IsMasterClient() const = 0;
  virtual int PlayerCount() const = 0;
  // The current room's custom properties; empty outside a room.
  virtual const Properties& RoomCustomProperties() const = 0;

  // --- Connection ---
  virtual void SetAuthValues(const AuthenticationValues& /*values*/) {}
  virtual bool ConnectUsingSettings(const std::string& /*game_version*/) { return false; }
  virtual void Disconnect() {}
  virtual bool IsConnected() const { return false; }
  // Connected, admitted, and no room request under way.
  virtual bool IsConnectedAndReady() const { return false; }
  // Players connected to the service, as last reported by it.
  virtual int CountOfPlayers() const { return 0; }

  // --- Lobby ---
  virtual bool JoinLobby() { return false; }
  virtual bool InLobby() const { return false; }
  virtual std::vector<RoomInfo> RoomList() const { return {}; }

  // --- Rooms ---
  // An empty name lets the service choose a unique one.
  virtual bool CreateRoom(const std::string& /*name*/, const RoomOptions& /*options*/) { return false; }
  virtual bool JoinRoom(const std::string& /*name*/) { return false; }
  // An open, visible room of exactly `expected_max_players` (any when 0) whose lobby-visible
  // properties hold every pair of `expected_properties`.
  virtual bool JoinRandomRoom(const Properties& /*expected_properties*/, int /*expected_max_players*/) {
    return false;
  }
  // The same search, and when no room matches the service opens one with `create` in the
  // same step (answered as a created room): two searches of one kind at once meet.
  virtual bool JoinOrCreateRandomRoom(const Properties& /*expected_properties*/, int /*expected_max_players*/,
                                      const RoomOptions& /*create*/) {
    return false;
  }
  virtual bool LeaveRoom() { return false; }
  virtual bool SetRoomCustomProperties(const Properties& /*changes*/) { return false; }
  virtual bool SetRoomOpen(bool /*open*/) { return false; }
  virtual bool SetRoomVisible(bool /*visible*/) { return false; }
  virtual std::string RoomName() const { return {}; }
  virtual int RoomMaxPlayers() const { return 0; }
  virtual bool RoomIsOpen() const { return false; }
  virtual bool RoomIsVisible() const { return false; }
  virtual int LocalActorNumber() const { return 0; }
  virtual int MasterClientActorNumber() const { return 0; }
  virtual std::vector<RealtimePlayer> Players() const { return {}; }

  // --- The room's shared clock: seconds, millisecond resolution ---
  virtual double Time() const { return 0.0; }

  // --- Messages to the other players ---
  virtual bool RPC(int /*view_id*/, const std::string& /*method*/, const nlohmann::json& /*args*/,
                   RpcTarget /*target*/) {
    return false;
  }
  virtual bool RaiseEvent(std::uint8_t /*code*/, const nlohmann::json& /*content*/) { return false; }
  // Creates a networked copy of a named resource owned by this phone; the others are told
  // through OnNetworkObjectCreated, later players too. None when not in a room.
  virtual std::optional<NetworkObject> Instantiate(const std::string& /*resource*/,
                                                   const engine::Vector3& /*position*/,
                                                   const engine::Quaternion& /*rotation*/,
                                                   int /*group*/, const nlohmann::json& /*data*/) {
    return std::nullopt;
  }
  // The master client's request that every phone of the room load a scene.
  virtual bool LoadLevel(int /*scene_index*/) { return false; }

  // --- Notifications ---
  virtual void AddListener(RealtimeListener* /*listener*/) {}
  virtual void RemoveListener(RealtimeListener* /*listener*/) {}
};

}  // namespace dustup::platform
