#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/realtime/message_info.h"
#include "platform/realtime/realtime_types.h"

namespace dustup::platform {

// The realtime service's notifications. Every one of them runs on the World's main loop,
// from its inbox, never inside the call that caused it. Override what you handle.
class RealtimeListener {
 public:
  virtual ~RealtimeListener() = default;

  // Admitted, and out of any room (after connecting, and again after leaving a room).
  virtual void OnConnectedToMaster() {}
  virtual void OnJoinedLobby() {}
  // The lobby's whole room list, after every change to it.
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
  virtual void OnCreatedRoom() {}
  virtual void OnJoinedRoom() {}
  virtual void OnLeftRoom() {}
  virtual void OnCreateRoomFailed(RealtimeErrorCode /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRoomFailed(RealtimeErrorCode /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRandomFailed(RealtimeErrorCode /*code*/, const std::string& /*message*/) {}
  // Any other refused request (a message too large, not the master client, ...).
  virtual void OnOperationFailed(const std::string& /*operation*/, RealtimeErrorCode /*code*/,
                                 const std::string& /*message*/) {}
  virtual void OnPlayerEnteredRoom(const RealtimePlayer& /*player*/) {}
  virtual void OnPlayerLeftRoom(const RealtimePlayer& /*player*/) {}
  // Only the keys that changed, with their new values; every player hears it, the
  // one who changed them included.
  virtual void OnRoomPropertiesUpdate(const std::map<std::string, std::string>& /*changed*/) {}
  virtual void OnMasterClientSwitched(const RealtimePlayer& /*new_master*/) {}
  virtual void OnRemoteCall(const RemoteCall& /*call*/, const MessageInfo& /*info*/) {}
  virtual void OnEvent(std::uint8_t /*code*/, const nlohmann::json& /*content*/, int /*sender*/) {}
  virtual void OnNetworkObjectCreated(const NetworkObject& /*object*/, const MessageInfo& /*info*/) {}
  // The master asked the room to load a scene; this phone loads it now.
  virtual void OnLoadScene(int /*scene_index*/) {}
  virtual void OnDisconnected(DisconnectCause /*cause*/) {}
};

}  // namespace dustup::platform
