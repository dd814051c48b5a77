#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/debug_log.h"
#include "platform/engine/inbox.h"
#include "platform/realtime/realtime_client.h"
#include "platform/realtime/relay_transport.h"

namespace dustup::platform {

// The realtime client of our relay, over any transport. Everything the relay says is
// applied on the World's main loop, from its inbox: first to the state the queries read,
// then to the listeners. A request is refused at once (false) when the client's state
// rules it out; the relay's own refusals come back as failure notifications.
class RelayRealtimeClient final : public RealtimeClient {
 public:
  // Takes ownership of the transport, but only borrows the inbox and the log, which must both
  // outlive the client.
  RelayRealtimeClient(engine::Inbox& inbox, engine::DebugLog& log,
                      std::unique_ptr<RelayTransport> transport);
  ~RelayRealtimeClient() override;
  // With copy operations deleted and no move declared, a client stays at one address for its whole
  // life.
  RelayRealtimeClient(const RelayRealtimeClient&) = delete;
  RelayRealtimeClient& operator=(const RelayRealtimeClient&) = delete;

  // An engaged room_ is the only test for being in a room; there is no separate flag to keep in
  // step with it.
  bool InRoom() const override { return room_.has_value(); }
  bool IsMasterClient() const override;
  int PlayerCount() const override;
  // Returns a reference, not a copy: a caller that needs the values after the room changes must
  // copy them.
  const Properties& RoomCustomProperties() const override;

  // Only stores the values; nothing is sent from here, so set them before connecting.
  void SetAuthValues(const AuthenticationValues& values) override { auth_ = values; }
  bool ConnectUsingSettings(const std::string& game_version) override;
  void Disconnect() override;
  bool IsConnected() const override { return link_ == Link::Admitted; }
  // Stricter than IsConnected: once admitted, with a room request still on its way, IsConnected is
  // true and this is false.
  bool IsConnectedAndReady() const override { return link_ == Link::Admitted && !pending_; }
  int CountOfPlayers() const override { return players_online_; }

  bool JoinLobby() override;
  bool InLobby() const override { return in_lobby_; }
  // Hands out a copy, so a caller can go on iterating while a newer list replaces the member.
  std::vector<RoomInfo> RoomList() const override { return room_list_; }

  bool CreateRoom(const std::string& name, const RoomOptions& options) override;
  bool JoinRoom(const std::string& name) override;
  bool JoinRandomRoom(const Properties& expected_properties, int expected_max_players) override;
  bool JoinOrCreateRandomRoom(const Properties& expected_properties, int expected_max_players,
                              const RoomOptions& create) override;
  bool LeaveRoom() override;
  bool SetRoomCustomProperties(const Properties& changes) override;
  bool SetRoomOpen(bool open) override;
  bool SetRoomVisible(bool visible) override;
  std::string RoomName() const override { return room_ ? room_->name : std::string(); }
  int RoomMaxPlayers() const override { return room_ ? room_->max_players : 0; }
  bool RoomIsOpen() const override { return room_ && room_->open; }
  bool RoomIsVisible() const override { return room_ && room_->visible; }
  int LocalActorNumber() const override { return room_ ? room_->actor : 0; }
  int MasterClientActorNumber() const override { return room_ ? room_->master : 0; }
  std::vector<RealtimePlayer> Players() const override;

  double Time() const override;

  bool RPC(int view_id, const std::string& method, const nlohmann::json& args,
           RpcTarget target) override;
  bool RaiseEvent(std::uint8_t code, const nlohmann::json& content) override;
  std::optional<NetworkObject> Instantiate(const std::string& resource,
                                           const engine::Vector3& position,
                                           const engine::Quaternion& rotation, int group,
                                           const nlohmann::json& data) override;
  bool LoadLevel(int scene_index) override;

  void AddListener(RealtimeListener* listener) override;
  void RemoveListener(RealtimeListener* listener) override;

 private:
  // Opening covers the time between the start of a connection and admission; IsConnected is still
  // false then.
  enum class Link { Down, Opening, Admitted };
  // Lives inside an optional, so leaving a room can drop all of it at once and the next room
  // starts from these defaults.
  struct RoomState {
    std::string name;
    int max_players = 0;
    bool open = true;
    bool visible = true;
    Properties properties;
    std::vector<RealtimePlayer> players;
    int actor = 0;
    int master = 0;
    int next_object = 1;
  };
  using Handler = void (RelayRealtimeClient::*)(const nlohmann::json&);

  // Runs `work` on the main loop, unless this client or its session is gone by then.
  void Post(std::function<void()> work);
  void Receive(nlohmann::json message);
  void TransportClosed(RelayTransport::Closed why);
  void Apply(const nlohmann::json& message);
  void Dropped(const std::string& type, const std::string& problem);
  bool Send(nlohmann::json message);
  bool CanEnterRoom() const;
  void Reset();
  template <class F>
  void Notify(const char* what, F&& call);

  // These share the Handler signature, so a single member pointer type can refer to whichever one
  // suits a message.
  void OnConnected(const nlohmann::json& message);
  void OnError(const nlohmann::json& message);
  void OnLobbyRooms(const nlohmann::json& message);
  void OnJoinedLobby(const nlohmann::json& message);
  void OnRoomList(const nlohmann::json& message);
  void OnJoinedRoom(const nlohmann::json& message);
  void OnLeftRoom(const nlohmann::json& message);
  void OnPlayerEntered(const nlohmann::json& message);
  void OnPlayerLeft(const nlohmann::json& message);
  void OnMasterChanged(const nlohmann::json& message);
  void OnRoomChanged(const nlohmann::json& message);
  void OnRpc(const nlohmann::json& message);
  void OnEvent(const nlohmann::json& message);
  void OnInstantiated(const nlohmann::json& message);
  void OnLoadScene(const nlohmann::json& message);

  engine::Inbox& inbox_;
  engine::DebugLog& log_;
  std::unique_ptr<RelayTransport> transport_;
  // A lifetime token: queued work can hold a weak_ptr to it, which expires with the client,
  // whereas a bare `this` would give no sign.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::uint64_t session_ = 0;

  AuthenticationValues auth_;
  Link link_ = Link::Down;
  // Separate from link_, because a room request comes and goes while the connection stays
  // Admitted.
  bool pending_ = false;  // a room request is on its way
  bool in_lobby_ = false;
  int players_online_ = 0;
  int refusal_code_ = 0;  // why the relay refused the connection, when it did
  std::vector<RoomInfo> room_list_;
  std::vector<RoomInfo> lobby_pages_;  // the room list's pages before "joined_lobby"
  std::optional<RoomState> room_;
  // Not owned: a listener has to be removed before it is destroyed, or its pointer here dangles.
  std::vector<RealtimeListener*> listeners_;
};

}  // namespace dustup::platform
