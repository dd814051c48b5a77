#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/math.h"
#include "protocol/relay/error_code.h"

namespace dustup::platform {

// Why the realtime service refused a request: the relay's own codes.
using RealtimeErrorCode = protocol::relay::ErrorCode;

enum class DisconnectCause {
  None,
  ClientDisconnect,       // this phone asked for it
  ServerUnreachable,      // the connection never came up
  ConnectionLost,         // it was up, then the service went away
  AuthenticationFailed,   // the service refused the "username"/"token" pair
  GameVersionMismatch,
  ServerFull,
  ServerClosed,           // the service hung up for another reason
};

// The custom authentication the relay knows: type 0 with the parameters "username"
// (the backend's player id) and "token" (the backend's realtime token).
struct AuthenticationValues {
  int AuthType = 0;
  std::map<std::string, std::string> Parameters;
  // The session key issued with the token: it seals the connection and is never sent.
  std::string SessionKey;
};

struct RoomOptions {
  int MaxPlayers = 2;
  bool IsOpen = true;
  bool IsVisible = true;
  std::map<std::string, std::string> CustomRoomProperties;
  // Sent as built: a key listed twice is harmless.
  std::vector<std::string> CustomRoomPropertiesForLobby;
};

// One entry of the lobby's room list: only lobby-visible properties are shown.
struct RoomInfo {
  std::string Name;
  std::map<std::string, std::string> CustomProperties;
  int PlayerCount = 0;
  int MaxPlayers = 0;
  bool IsOpen = true;
};

struct RealtimePlayer {
  int ActorNumber = 0;
  std::string UserId;
};

enum class RpcTarget {
  Others,          // the other players now in the room
  OthersBuffered,  // ... and every player who enters later, in the order sent
};

// A remote call as the receiving phone sees it.
struct RemoteCall {
  int ViewId = 0;  // the network view it is addressed to; 0 for a scene-wide component
  std::string Method;
  nlohmann::json Args = nlohmann::json::array();
};

// A copy of a named resource that one player created for the whole room.
struct NetworkObject {
  int ViewId = 0;
  int OwnerActorNumber = 0;
  std::string Resource;
  engine::Vector3 Position{0.0f, 0.0f, 0.0f};
  engine::Quaternion Rotation{1.0f, 0.0f, 0.0f, 0.0f};
  int Group = 0;
  nlohmann::json Data = nlohmann::json::array();
};

}  // namespace dustup::platform
