#include "platform/realtime/relay_realtime_client.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <map>

#include "protocol/relay/wire.h"

namespace dustup::platform {
namespace {

namespace relay = protocol::relay;
namespace wire = relay::wire;

constexpr std::size_t kMaxText = 64 * 1024;
// Upper bound for numbers that are cast to int after reading, so the cast cannot change an
// accepted value.
constexpr std::int64_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMaxTime = std::numeric_limits<std::int64_t>::max();

// Reads a table of text values; anything else in it makes the message malformed.
bool ReadProperties(const nlohmann::json* object, RealtimeClient::Properties& out) {
  // A null object is an optional field that was left out: it succeeds and leaves `out` as it was.
  // On failure `out` may already hold some pairs, so callers read into a local or a copy and
  // discard it when this returns false.
  if (object == nullptr) return true;
  for (const auto& [key, value] : object->items()) {
    if (!value.is_string()) return false;
    out[key] = value.get<std::string>();
  }
  return true;
}

std::optional<RealtimePlayer> ReadPlayer(const nlohmann::json* object) {
  // Null is accepted so that a caller can pass on a missing "player" field and get the same
  // refusal as for a bad one.
  if (object == nullptr || !object->is_object()) return std::nullopt;
  relay::MessageReader reader(*object);
  RealtimePlayer player;
  player.ActorNumber = static_cast<int>(reader.Int("actor", 1, kMaxInt));
  player.UserId = reader.String("user_id", kMaxText);
  // The fields are read without a check in between; nothing read here leaves the function unless
  // ok() holds at the end.
  if (!reader.ok()) return std::nullopt;
  return player;
}

std::optional<RoomInfo> ReadRoomInfo(const nlohmann::json& entry) {
  if (!entry.is_object()) return std::nullopt;
  relay::MessageReader reader(entry);
  RoomInfo info;
  info.Name = reader.String("name", kMaxText);
  info.PlayerCount = static_cast<int>(reader.Int("player_count", 0, kMaxInt));
  info.MaxPlayers = static_cast<int>(reader.Int("max_players", 0, kMaxInt));
  info.IsOpen = reader.Bool("open");
  const nlohmann::json* properties = reader.Object("properties", false);
  if (!reader.ok() || !ReadProperties(properties, info.CustomProperties)) return std::nullopt;
  return info;
}

// A flag that is absent or not a boolean counts as false, so the entry is then handled as an
// ordinary one.
bool IsFlagged(const nlohmann::json& entry, const char* flag) {
  auto found = entry.find(flag);
  return found != entry.end() && found->is_boolean() && found->get<bool>();
}

// A change to a listed room carries only what changed: its properties merge key by key.
bool ApplyRoomChange(const nlohmann::json& change, RoomInfo& info) {
  relay::MessageReader reader(change);
  // The change is built on a copy, so a malformed one leaves the listed room untouched. Fields
  // that are absent default to the current values: for a room with 1 of 2 players,
  // {"player_count": 2} gives 2 of 2 and keeps the open state and all properties. The merge adds
  // or overwrites keys but cannot remove one.
  RoomInfo changed = info;
  changed.PlayerCount = static_cast<int>(reader.Int("player_count", 0, kMaxInt, info.PlayerCount));
  changed.MaxPlayers = static_cast<int>(reader.Int("max_players", 0, kMaxInt, info.MaxPlayers));
  changed.IsOpen = reader.Bool("open", info.IsOpen);
  const nlohmann::json* properties = reader.Object("properties", false);
  if (!reader.ok() || !ReadProperties(properties, changed.CustomProperties)) return false;
  info = std::move(changed);
  return true;
}

// Reads the entries of one page of the room list onto the end of `list`; a page with a
// bad entry adds nothing.
bool ReadRoomPage(const nlohmann::json& rooms, std::vector<RoomInfo>& list) {
  // Entries gather here first, because `list` may already hold earlier pages that a bad entry must
  // not mix with half of this one.
  std::vector<RoomInfo> page;
  for (const auto& entry : rooms) {
    auto info = ReadRoomInfo(entry);
    if (!info) return false;
    page.push_back(std::move(*info));
  }
  list.insert(list.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
  return true;
}

DisconnectCause CauseOf(RelayTransport::Closed why, int refusal_code) {
  // A recorded refusal outranks the way the link ended, since it is the more precise reason: a
  // link reported as Lost after a ServerFull refusal gives ServerFull. Codes not listed here, and
  // the 0 set when connecting, fall through to `why`.
  switch (static_cast<RealtimeErrorCode>(refusal_code)) {
    case RealtimeErrorCode::InvalidAuthentication:
    case RealtimeErrorCode::AuthenticationTimeout:
    case RealtimeErrorCode::AccountBanned: return DisconnectCause::AuthenticationFailed;
    case RealtimeErrorCode::GameVersionMismatch: return DisconnectCause::GameVersionMismatch;
    case RealtimeErrorCode::ServerFull: return DisconnectCause::ServerFull;
    default: break;
  }
  switch (why) {
    case RelayTransport::Closed::Unreachable: return DisconnectCause::ServerUnreachable;
    case RelayTransport::Closed::Lost: return DisconnectCause::ConnectionLost;
    case RelayTransport::Closed::ByRelay: return DisconnectCause::ServerClosed;
  }
  return DisconnectCause::ServerClosed;
}

nlohmann::json ToArray(const engine::Vector3& v) { return {v.x, v.y, v.z}; }
// The wire order is x, y, z, w, while the engine's constructor takes w first; OnInstantiated
// reorders on the way back, so the two must change together.
nlohmann::json ToArray(const engine::Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

}  // namespace

RelayRealtimeClient::RelayRealtimeClient(engine::Inbox& inbox, engine::DebugLog& log,
                                         std::unique_ptr<RelayTransport> transport)
    : inbox_(inbox), log_(log), transport_(std::move(transport)) {}

RelayRealtimeClient::~RelayRealtimeClient() {
  // The transport's thread and links end here, before anything they could reach goes.
  if (transport_) transport_->Close();
}

// --- Queries ---

bool RelayRealtimeClient::IsMasterClient() const { return room_ && room_->master == room_->actor; }

int RelayRealtimeClient::PlayerCount() const {
  return room_ ? static_cast<int>(room_->players.size()) : 0;
}

const RealtimeClient::Properties& RelayRealtimeClient::RoomCustomProperties() const {
  static const Properties kNone;  // immutable: shared by every client outside a room
  return room_ ? room_->properties : kNone;
}

std::vector<RealtimePlayer> RelayRealtimeClient::Players() const {
  return room_ ? room_->players : std::vector<RealtimePlayer>();
}

double RelayRealtimeClient::Time() const {
  // The transport counts milliseconds and the game sees seconds: 1500 becomes 1.5. The "sent"
  // stamps of incoming messages are divided the same way, so the two can be compared directly.
  return static_cast<double>(transport_->ServerMillis()) / 1000.0;
}

// --- Connection ---

bool RelayRealtimeClient::ConnectUsingSettings(const std::string& game_version) {
  if (link_ != Link::Down) return false;
  link_ = Link::Opening;
  refusal_code_ = 0;
  std::uint64_t session = ++session_;
  nlohmann::json auth = {{"type", auth_.AuthType}};
  for (const auto& [key, value] : auth_.Parameters) {
    if (key != "type") auth[key] = value;
  }
  nlohmann::json hello = {{"type", wire::kConnect}, {"game_version", game_version}, {"auth", auth}};
  std::weak_ptr<int> alive = alive_;
  auto post = [this, alive, session](std::function<void()> work) {
    inbox_.Post([this, alive, session, work = std::move(work)] {
      if (alive.lock() && session == session_) work();
    });
  };
  RelayTransport::Handlers handlers;
  handlers.opened = [this, hello] { transport_->Send(hello); };
  handlers.received = [this, post](nlohmann::json message) {
    post([this, message = std::move(message)] { Apply(message); });
  };
  handlers.closed = [this, post](RelayTransport::Closed why) {
    post([this, why] { TransportClosed(why); });
  };
  handlers.log = [this, post](std::string line) {
    post([this, line = std::move(line)] { log_.Log(line); });
  };
  handlers.session_key = auth_.SessionKey;
  transport_->Open(std::move(handlers));
  return true;
}

void RelayRealtimeClient::Disconnect() {
  if (link_ == Link::Down) return;
  transport_->Close();
  ++session_;  // whatever the old connection still had in the inbox is dropped
  link_ = Link::Down;
  Reset();
  // Posted rather than called, to keep the rule that listeners never run inside the call that
  // caused the notification. It uses the plain Post, which ignores the session, because the
  // session was just raised; the notice therefore arrives even if a new connection is started
  // before the inbox runs.
  Post([this] { Notify("OnDisconnected", [](RealtimeListener& l) { l.OnDisconnected(DisconnectCause::ClientDisconnect); }); });
}

void RelayRealtimeClient::TransportClosed(RelayTransport::Closed why) {
  // This already runs from the inbox, so listeners can be told directly below. By then the
  // transport is closed and link_ is Down, which lets a listener call ConnectUsingSettings from
  // inside OnDisconnected.
  transport_->Close();
  ++session_;
  link_ = Link::Down;
  Reset();
  // Worked out before anyone is told, since a listener that reconnects at once clears
  // refusal_code_.
  DisconnectCause cause = CauseOf(why, refusal_code_);
  Notify("OnDisconnected", [cause](RealtimeListener& l) { l.OnDisconnected(cause); });
}

void RelayRealtimeClient::Reset() {
  // Drops what belongs to one connection. Listeners and authentication values stay for the next
  // one, and refusal_code_ stays because TransportClosed still reads it after this.
  room_.reset();
  in_lobby_ = false;
  pending_ = false;
  room_list_.clear();
  lobby_pages_.clear();
}

// Queues work that depends on the client being alive but not on a particular connection. The weak
// pointer turns the work into nothing if the client is destroyed before the inbox gets to it.
void RelayRealtimeClient::Post(std::function<void()> work) {
  std::weak_ptr<int> alive = alive_;
  inbox_.Post([alive, work = std::move(work)] {
    if (alive.lock()) work();
  });
}

bool RelayRealtimeClient::Send(nlohmann::json message) {
  // The one gate for requests: before admission nothing is sent and the caller gets false. True
  // means handed to the transport, not accepted by the relay; a refusal comes later through
  // OnError.
  if (link_ != Link::Admitted) return false;
  transport_->Send(message);
  return true;
}

// --- Lobby and rooms ---

bool RelayRealtimeClient::JoinLobby() {
  // The lobby and a room exclude each other here, and OnJoinedRoom clears the lobby in turn.
  // in_lobby_ stays false until the complete list has arrived.
  if (room_) return false;
  return Send({{"type", wire::kJoinLobby}});
}

bool RelayRealtimeClient::CanEnterRoom() const {
  // pending_ is set when a room request is sent and cleared by OnJoinedRoom, OnLeftRoom, an error
  // that names a room request, or Reset. Without it a second request could go out before the first
  // one is settled.
  return link_ == Link::Admitted && !room_ && !pending_;
}

namespace {

// A room's options as "create_room" carries them, and "join_random" under "create".
nlohmann::json RoomOptionsMessage(const std::string& name, const RoomOptions& options) {
  return {{"name", name},
          {"max_players", options.MaxPlayers},
          {"open", options.IsOpen},
          {"visible", options.IsVisible},
          {"properties", options.CustomRoomProperties},
          {"lobby_keys", options.CustomRoomPropertiesForLobby}};
}

}  // namespace

bool RelayRealtimeClient::CreateRoom(const std::string& name, const RoomOptions& options) {
  if (!CanEnterRoom()) return false;
  nlohmann::json message = RoomOptionsMessage(name, options);
  message["type"] = wire::kCreateRoom;
  pending_ = Send(std::move(message));
  return pending_;
}

bool RelayRealtimeClient::JoinRoom(const std::string& name) {
  if (!CanEnterRoom()) return false;
  pending_ = Send({{"type", wire::kJoinRoom}, {"name", name}});
  return pending_;
}

bool RelayRealtimeClient::JoinRandomRoom(const Properties& expected_properties,
                                         int expected_max_players) {
  if (!CanEnterRoom()) return false;
  pending_ = Send({{"type", wire::kJoinRandom},
                   {"filter", expected_properties},
                   {"max_players", expected_max_players}});
  return pending_;
}

bool RelayRealtimeClient::JoinOrCreateRandomRoom(const Properties& expected_properties, int expected_max_players,
                                                 const RoomOptions& create) {
  if (!CanEnterRoom()) return false;
  pending_ = Send({{"type", wire::kJoinRandom},
                   {"filter", expected_properties},
                   {"max_players", expected_max_players},
                   {"create", RoomOptionsMessage("", create)}});
  return pending_;
}

bool RelayRealtimeClient::LeaveRoom() {
  // room_ is kept until the relay confirms, so until then the queries still describe the room and
  // its messages are still delivered.
  if (!room_ || pending_) return false;
  pending_ = Send({{"type", wire::kLeaveRoom}});
  return pending_;
}

bool RelayRealtimeClient::SetRoomCustomProperties(const Properties& changes) {
  if (!room_) return false;
  // The local copy is not touched: RoomCustomProperties shows the old values until the relay's
  // room change comes back to OnRoomChanged. That way this phone sees a change in the same way as
  // the others.
  return Send({{"type", wire::kSetRoom}, {"properties", changes}});
}

bool RelayRealtimeClient::SetRoomOpen(bool open) {
  if (!room_) return false;
  // Sends this one field alone, so the room's visibility and properties are not part of the
  // request.
  return Send({{"type", wire::kSetRoom}, {"open", open}});
}

bool RelayRealtimeClient::SetRoomVisible(bool visible) {
  if (!room_) return false;
  return Send({{"type", wire::kSetRoom}, {"visible", visible}});
}

// --- Messages ---

bool RelayRealtimeClient::RPC(int view_id, const std::string& method, const nlohmann::json& args,
                              RpcTarget target) {
  // Arguments must be a JSON array, even for a single one: ["hit"] is sent, a bare "hit" is
  // refused.
  if (!room_ || !args.is_array()) return false;
  return Send({{"type", wire::kRpc},
               {"view", view_id},
               {"method", method},
               {"args", args},
               {"buffered", target == RpcTarget::OthersBuffered},
               {"sent", transport_->ServerMillis()}});
}

bool RelayRealtimeClient::RaiseEvent(std::uint8_t code, const nlohmann::json& content) {
  // Unlike RPC arguments, the content may be any JSON value.
  if (!room_) return false;
  return Send({{"type", wire::kEvent},
               {"code", code},
               {"content", content},
               {"sent", transport_->ServerMillis()}});
}

std::optional<NetworkObject> RelayRealtimeClient::Instantiate(const std::string& resource,
                                                              const engine::Vector3& position,
                                                              const engine::Quaternion& rotation,
                                                              int group, const nlohmann::json& data) {
  // Ids come from a block reserved for each actor. Once next_object reaches the block's size the
  // call is refused, because the next number would fall into the following actor's block.
  if (!room_ || room_->next_object >= wire::kObjectIdsPerActor) return std::nullopt;
  NetworkObject object;
  // The phone can pick the id without asking the relay, since actor numbers keep the blocks apart.
  // With a block size of 1000, for example, object 7 of actor 3 would get 3007.
  object.ViewId = room_->actor * wire::kObjectIdsPerActor + room_->next_object;
  object.OwnerActorNumber = room_->actor;
  object.Resource = resource;
  object.Position = position;
  object.Rotation = rotation;
  object.Group = group;
  // Receivers expect an array, so a single value is wrapped: "red" becomes ["red"], and null
  // becomes [null].
  object.Data = data.is_array() ? data : nlohmann::json::array({data});
  bool sent = Send({{"type", wire::kInstantiate},
                    {"id", object.ViewId},
                    {"resource", resource},
                    {"position", ToArray(position)},
                    {"rotation", ToArray(rotation)},
                    {"group", group},
                    {"data", object.Data},
                    {"sent", transport_->ServerMillis()}});
  if (!sent) return std::nullopt;
  // Counted only after a successful send, so a refused attempt does not use up an id. The caller
  // gets the object as the return value; no notification is raised here for it.
  ++room_->next_object;
  return object;
}

bool RelayRealtimeClient::LoadLevel(int scene_index) {
  // Also false outside a room. Nothing is loaded here: a phone loads the scene when OnLoadScene is
  // notified.
  if (!IsMasterClient()) return false;
  return Send({{"type", wire::kLoadScene}, {"scene", scene_index}});
}

// --- Listeners ---

void RelayRealtimeClient::AddListener(RealtimeListener* listener) {
  // Null and repeated registrations are ignored, so a listener added twice is still told once and
  // one removal is enough.
  if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
}

void RelayRealtimeClient::RemoveListener(RealtimeListener* listener) {
  // Removing a listener that is not registered does nothing. The list holds plain pointers and
  // does not own them, so a listener must be removed before it is destroyed.
  std::erase(listeners_, listener);
}

template <class F>
void RelayRealtimeClient::Notify(const char* what, F&& call) {
  // A listener may remove itself or another one while being told: each is called only
  // while it is still registered.
  std::vector<RealtimeListener*> snapshot = listeners_;
  // Listeners are told in the order they registered. One added during this loop is not in the
  // snapshot and hears from the next notification on.
  for (RealtimeListener* listener : snapshot) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
    // An exception from one listener is logged and stops here, so the remaining listeners are
    // still told and the handler that called Notify can finish.
    try {
      call(*listener);
    } catch (const std::exception& e) {
      log_.Log(std::string("Realtime: a listener failed in ") + what + ": " + e.what());
    } catch (...) {
      log_.Log(std::string("Realtime: a listener failed in ") + what);
    }
  }
}

// --- What the relay says ---

void RelayRealtimeClient::Dropped(const std::string& type, const std::string& problem) {
  // Reports a message that is being ignored; the connection stays up. It returns nothing, which
  // lets handlers leave with `return Dropped(...)`.
  log_.Log("Realtime: dropped a malformed \"" + type + "\" message (" + problem + ")");
}

void RelayRealtimeClient::Apply(const nlohmann::json& message) {
  // Built on the first message and then reused. A new message type needs an entry here as well as
  // its handler, or it is dropped as unknown.
  static const std::map<std::string, Handler> kHandlers = {
      {wire::kConnected, &RelayRealtimeClient::OnConnected},
      {wire::kError, &RelayRealtimeClient::OnError},
      {wire::kLobbyRooms, &RelayRealtimeClient::OnLobbyRooms},
      {wire::kJoinedLobby, &RelayRealtimeClient::OnJoinedLobby},
      {wire::kRoomList, &RelayRealtimeClient::OnRoomList},
      {wire::kJoinedRoom, &RelayRealtimeClient::OnJoinedRoom},
      {wire::kLeftRoom, &RelayRealtimeClient::OnLeftRoom},
      {wire::kPlayerEntered, &RelayRealtimeClient::OnPlayerEntered},
      {wire::kPlayerLeft, &RelayRealtimeClient::OnPlayerLeft},
      {wire::kMasterChanged, &RelayRealtimeClient::OnMasterChanged},
      {wire::kRoomChanged, &RelayRealtimeClient::OnRoomChanged},
      {wire::kRpc, &RelayRealtimeClient::OnRpc},
      {wire::kEvent, &RelayRealtimeClient::OnEvent},
      {wire::kInstantiated, &RelayRealtimeClient::OnInstantiated},
      {wire::kLoadScene, &RelayRealtimeClient::OnLoadScene},
  };
  auto type = message.find("type");
  // A missing type, or one that is not text, becomes an empty name, which has no handler and so
  // ends as an unknown type.
  std::string name = type != message.end() && type->is_string() ? type->get<std::string>() : "";
  auto handler = kHandlers.find(name);
  if (handler == kHandlers.end()) return Dropped(name, "unknown type");
  // Catches what JSON access or a handler's own work throws, so one bad message does not break the
  // main loop. Exceptions from listeners do not get this far, as Notify keeps them.
  try {
    (this->*(handler->second))(message);
  } catch (const std::exception& e) {
    Dropped(name, e.what());
  }
}

void RelayRealtimeClient::OnConnected(const nlohmann::json& message) {
  relay::MessageReader reader(message);
  players_online_ = static_cast<int>(reader.Int("players_online", 0, kMaxInt, 0));
  // Set before listeners are told, because they may want to join the lobby or a room right from
  // the notification, and Send would still refuse.
  link_ = Link::Admitted;
  Notify("OnConnectedToMaster", [](RealtimeListener& l) { l.OnConnectedToMaster(); });
}

void RelayRealtimeClient::OnError(const nlohmann::json& message) {
  relay::MessageReader reader(message);
  std::string op = reader.String("op", kMaxText, "");
  auto code = static_cast<RealtimeErrorCode>(reader.Int("code", 0, kMaxInt));
  std::string text = reader.String("message", kMaxText, "");
  // The code is required, while a missing "op" or "message" is read as empty text.
  if (!reader.ok()) return Dropped(wire::kError, reader.problem());
  log_.Log("Realtime: the relay refused \"" + op + "\": " + text);
  // A refusal of the connection itself (a ban, a newer connection of the same player, a
  // flood) comes just before the relay hangs up.
  const bool ends_connection = code == RealtimeErrorCode::AccountBanned ||
                               code == RealtimeErrorCode::Replaced ||
                               code == RealtimeErrorCode::TooManyMessages ||
                               code == RealtimeErrorCode::AuthenticationTimeout;
  if (op == wire::kConnect || ends_connection) {
    refusal_code_ = static_cast<int>(code);  // the hang-up that follows says the rest
    return;
  }
  bool room_request = op == wire::kCreateRoom || op == wire::kJoinRoom ||
                      op == wire::kJoinRandom || op == wire::kLeaveRoom;
  // Cleared before the listeners run, so that one of them can try again at once, for example
  // create a room from within OnJoinRandomFailed. Errors for other operations leave a room request
  // that is still under way alone.
  if (room_request) pending_ = false;
  if (op == wire::kCreateRoom) {
    Notify("OnCreateRoomFailed", [&](RealtimeListener& l) { l.OnCreateRoomFailed(code, text); });
  } else if (op == wire::kJoinRoom) {
    Notify("OnJoinRoomFailed", [&](RealtimeListener& l) { l.OnJoinRoomFailed(code, text); });
  } else if (op == wire::kJoinRandom) {
    Notify("OnJoinRandomFailed", [&](RealtimeListener& l) { l.OnJoinRandomFailed(code, text); });
  } else {
    // A refused leave request also ends here: pending_ is false again and room_ is kept, so the
    // phone is still in the room and may retry.
    Notify("OnOperationFailed", [&](RealtimeListener& l) { l.OnOperationFailed(op, code, text); });
  }
}

void RelayRealtimeClient::OnLobbyRooms(const nlohmann::json& message) {
  relay::MessageReader reader(message);
  const nlohmann::json* rooms = reader.Array("rooms", true);
  if (!reader.ok()) return Dropped(wire::kLobbyRooms, reader.problem());
  // Nothing is shown until "joined_lobby" brings the last page: the game never sees half
  // a list.
  if (!ReadRoomPage(*rooms, lobby_pages_)) Dropped(wire::kLobbyRooms, "a bad room entry");
}

void RelayRealtimeClient::OnJoinedLobby(const nlohmann::json& message) {
  // The pages are taken out before anything is checked, so even a malformed closing message leaves
  // none behind for the next time the lobby is joined. Two earlier pages of 50 rooms and a last
  // one of 20 give a list of 120.
  std::vector<RoomInfo> list = std::move(lobby_pages_);
  // A moved-from vector has no promised contents, so it is emptied explicitly.
  lobby_pages_.clear();
  relay::MessageReader reader(message);
  const nlohmann::json* rooms = reader.Array("rooms", true);
  // When the message has no count, the last known one is kept.
  players_online_ = static_cast<int>(reader.Int("players_online", 0, kMaxInt, players_online_));
  if (!reader.ok()) return Dropped(wire::kJoinedLobby, reader.problem());
  if (!ReadRoomPage(*rooms, list)) return Dropped(wire::kJoinedLobby, "a bad room entry");
  in_lobby_ = true;
  room_list_ = std::move(list);
  Notify("OnJoinedLobby", [](RealtimeListener& l) { l.OnJoinedLobby(); });
  Notify("OnRoomListUpdate", [this](RealtimeListener& l) { l.OnRoomListUpdate(room_list_); });
}

void RelayRealtimeClient::OnRoomList(const nlohmann::json& message) {
  relay::MessageReader reader(message);
  const nlohmann::json* rooms = reader.Array("rooms", true);
  players_online_ = static_cast<int>(reader.Int("players_online", 0, kMaxInt, players_online_));
  if (!reader.ok()) return Dropped(wire::kRoomList, reader.problem());
  if (!in_lobby_) return;  // a change that crossed our leaving the lobby
  for (const auto& entry : *rooms) {
    // An entry that is not an object gets the end iterator, so it is refused below just like an
    // entry without a name.
    auto name = entry.is_object() ? entry.find("name") : entry.end();
    if (name == entry.end() || !name->is_string()) return Dropped(wire::kRoomList, "a room without a name");
    auto listed = std::find_if(room_list_.begin(), room_list_.end(),
                               [&](const RoomInfo& r) { return r.Name == *name; });
    // Removing a room that is not listed is harmless and passes without a report.
    if (IsFlagged(entry, "removed")) {
      if (listed != room_list_.end()) room_list_.erase(listed);
      continue;
    }
    if (IsFlagged(entry, "changed")) {
      // A change holds only differences, so without a listed room there is nothing to apply it to.
      if (listed == room_list_.end()) return Dropped(wire::kRoomList, "a change to a room not listed");
      if (!ApplyRoomChange(entry, *listed)) return Dropped(wire::kRoomList, "a bad room change");
      continue;
    }
    auto info = ReadRoomInfo(entry);
    if (!info) return Dropped(wire::kRoomList, "a bad room entry");
    // A full entry for a name already listed replaces it in place, which keeps names unique and
    // the room's position in the list; a new name goes to the end.
    if (listed != room_list_.end()) {
      *listed = std::move(*info);
    } else {
      room_list_.push_back(std::move(*info));
    }
  }
  Notify("OnRoomListUpdate", [this](RealtimeListener& l) { l.OnRoomListUpdate(room_list_); });
}

void RelayRealtimeClient::OnJoinedRoom(const nlohmann::json& message) {
  relay::MessageReader reader(message);
  // The whole message is read into this local state first, so a malformed one leaves the current
  // room, lobby and pending request as they were.
  RoomState state;
  bool created = reader.Bool("created", false);
  state.actor = static_cast<int>(reader.Int("actor", 1, kMaxInt));
  state.master = static_cast<int>(reader.Int("master", 0, kMaxInt));
  const nlohmann::json* room = reader.Object("room", true);
  const nlohmann::json* players = reader.Array("players", true);
  if (!reader.ok()) return Dropped(wire::kJoinedRoom, reader.problem());
  relay::MessageReader details(*room);
  state.name = details.String("name", kMaxText);
  state.max_players = static_cast<int>(details.Int("max_players", 0, kMaxInt));
  state.open = details.Bool("open", true);
  state.visible = details.Bool("visible", true);
  const nlohmann::json* properties = details.Object("properties", false);
  if (!details.ok() || !ReadProperties(properties, state.properties)) {
    return Dropped(wire::kJoinedRoom, "a bad room description");
  }
  for (const auto& entry : *players) {
    auto player = ReadPlayer(&entry);
    if (!player) return Dropped(wire::kJoinedRoom, "a bad player");
    state.players.push_back(std::move(*player));
  }
  // From here on nothing can be refused. Entering the room answers the pending request and ends
  // the stay in the lobby, so the list goes, together with any pages collected so far.
  pending_ = false;
  in_lobby_ = false;
  room_list_.clear();
  lobby_pages_.clear();
  // In place before the notifications, so listeners can query the room at once. The player who
  // created it hears OnCreatedRoom first, then OnJoinedRoom like anyone who joins.
  room_ = std::move(state);
  if (created) Notify("OnCreatedRoom", [](RealtimeListener& l) { l.OnCreatedRoom(); });
  Notify("OnJoinedRoom", [](RealtimeListener& l) { l.OnJoinedRoom(); });
}

void RelayRealtimeClient::OnLeftRoom(const nlohmann::json& /*message*/) {
  // With pending_ and room_ both cleared first, a listener may enter another room directly from
  // OnLeftRoom.
  pending_ = false;
  room_.reset();
  Notify("OnLeftRoom", [](RealtimeListener& l) { l.OnLeftRoom(); });
  // Out of the room is back on the master: whoever wants the lobby again joins it.
  Notify("OnConnectedToMaster", [](RealtimeListener& l) { l.OnConnectedToMaster(); });
}

void RelayRealtimeClient::OnPlayerEntered(const nlohmann::json& message) {
  auto it = message.find("player");
  // A message without "player" passes null and is dropped as having a bad player.
  auto player = ReadPlayer(it != message.end() ? &*it : nullptr);
  if (!player) return Dropped(wire::kPlayerEntered, "a bad player");
  // Checked after parsing, so malformed messages are logged even outside a room, while well-formed
  // ones that no longer concern us are ignored quietly.
  if (!room_) return;
  // Added before the notification, so PlayerCount and Players already include the newcomer when
  // listeners ask.
  room_->players.push_back(*player);
  Notify("OnPlayerEnteredRoom", [&](RealtimeListener& l) { l.OnPlayerEnteredRoom(*player); });
}

void RelayRealtimeClient::OnPlayerLeft(const nlohmann::json& message) {
  auto it = message.find("player");
  auto player = ReadPlayer(it != message.end() ? &*it : nullptr);
  relay::MessageReader reader(message);
  // 0 stands for no change of master, and is also what a missing field gives.
  int master = static_cast<int>(reader.Int("master", 0, kMaxInt, 0));
  if (!player || !reader.ok()) return Dropped(wire::kPlayerLeft, "a bad player");
  if (!room_) return;
  // Matched by actor number, the identity within the room; the user id plays no part.
  std::erase_if(room_->players, [&](const RealtimePlayer& p) { return p.ActorNumber == player->ActorNumber; });
  // If actor 1 was the master and leaves with "master": 2, IsMasterClient is already true on actor
  // 2's phone when OnPlayerLeftRoom runs. OnMasterClientSwitched is not raised here; that belongs
  // to OnMasterChanged.
  if (master != 0) room_->master = master;
  Notify("OnPlayerLeftRoom", [&](RealtimeListener& l) { l.OnPlayerLeftRoom(*player); });
}

void RelayRealtimeClient::OnMasterChanged(const nlohmann::json& message) {
  relay::MessageReader reader(message);
  int master = static_cast<int>(reader.Int("master", 1, kMaxInt));
  if (!reader.ok()) return Dropped(wire::kMasterChanged, reader.problem());
  if (!room_) return;
  room_->master = master;
  // Used as it is, with an empty UserId, if the new master is not in our player list; otherwise
  // the loop replaces it with the full entry.
  RealtimePlayer player{master, {}};
  for (const RealtimePlayer& p : room_->players) {
    if (p.ActorNumber == master) player = p;
  }
  Notify("OnMasterClientSwitched", [&](RealtimeListener& l) { l.OnMasterClientSwitched(player); });
}

void RelayRealtimeClient::OnRoomChanged(const nlohmann::json& message) {
  relay::MessageReader reader(message);
  const nlohmann::json* properties = reader.Object("properties", false);
  // Presence is noted separately, because the defaults read below would otherwise look like real
  // values: {"open": false} must close the room without making a hidden one visible.
  bool has_open = reader.Has("open"), has_visible = reader.Has("visible");
  bool open = reader.Bool("open", true), visible = reader.Bool("visible", true);
  Properties changed;
  if (!reader.ok() || !ReadProperties(properties, changed)) return Dropped(wire::kRoomChanged, "bad properties");
  if (!room_) return;
  for (const auto& [key, value] : changed) room_->properties[key] = value;
  if (has_open) room_->open = open;
  if (has_visible) room_->visible = visible;
  // A change of the open or visible state alone is stored without a notification; listeners hear
  // only of properties.
  if (changed.empty()) return;
  Notify("OnRoomPropertiesUpdate", [&](RealtimeListener& l) { l.OnRoomPropertiesUpdate(changed); });
}

void RelayRealtimeClient::OnRpc(const nlohmann::json& message) {
  relay::MessageReader reader(message);
  RemoteCall call;
  MessageInfo info;
  info.senderId = static_cast<int>(reader.Int("sender", 1, kMaxInt));
  // Milliseconds on the wire, seconds for the game: 12345 becomes 12.345, on the same clock as
  // Time().
  info.SentServerTime = static_cast<double>(reader.Int("sent", 0, kMaxTime)) / 1000.0;
  call.ViewId = static_cast<int>(reader.Int("view", 0, kMaxInt, 0));
  call.Method = reader.String("method", kMaxText);
  const nlohmann::json* args = reader.Array("args", false);
  if (!reader.ok()) return Dropped(wire::kRpc, reader.problem());
  // Without "args" the call keeps its default, an empty array, so listeners can rely on getting an
  // array.
  if (args != nullptr) call.Args = *args;
  if (!room_) return;
  Notify("OnRemoteCall", [&](RealtimeListener& l) { l.OnRemoteCall(call, info); });
}

void RelayRealtimeClient::OnEvent(const nlohmann::json& message) {
  relay::MessageReader reader(message);
  // The range matches the 8-bit type, so a code of 256 is refused instead of wrapping to 0.
  auto code = static_cast<std::uint8_t>(reader.Int("code", 0, 255));
  int sender = static_cast<int>(reader.Int("sender", 1, kMaxInt));
  if (!reader.ok()) return Dropped(wire::kEvent, reader.problem());
  auto content = message.find("content");
  // Missing content is delivered as JSON null, so a listener cannot tell it from null sent on
  // purpose.
  nlohmann::json value = content != message.end() ? *content : nlohmann::json();
  if (!room_) return;
  Notify("OnEvent", [&](RealtimeListener& l) { l.OnEvent(code, value, sender); });
}

void RelayRealtimeClient::OnInstantiated(const nlohmann::json& message) {
  relay::MessageReader reader(message);
  NetworkObject object;
  MessageInfo info;
  object.ViewId = static_cast<int>(reader.Int("id", 1, kMaxInt));
  object.OwnerActorNumber = static_cast<int>(reader.Int("owner", 1, kMaxInt));
  object.Resource = reader.String("resource", kMaxText);
  object.Group = static_cast<int>(reader.Int("group", 0, 255, 0));
  // Both take a fixed number of values within a size limit. The results are dereferenced further
  // down, after ok() has confirmed them.
  auto position = reader.Floats("position", 3, 1.0e9f);
  auto rotation = reader.Floats("rotation", 4, 2.0f);
  const nlohmann::json* data = reader.Array("data", false);
  // The message names no separate sender: the owner is the one who created the object.
  info.senderId = object.OwnerActorNumber;
  info.SentServerTime = static_cast<double>(reader.Int("sent", 0, kMaxTime, 0)) / 1000.0;
  if (!reader.ok()) return Dropped(wire::kInstantiated, reader.problem());
  object.Position = {(*position)[0], (*position)[1], (*position)[2]};
  // The wire has x, y, z, w and the constructor wants w first. No rotation arrives as [0, 0, 0, 1]
  // and becomes Quaternion(1, 0, 0, 0); passing the values in wire order would turn the object.
  object.Rotation = engine::Quaternion((*rotation)[3], (*rotation)[0], (*rotation)[1], (*rotation)[2]);
  if (data != nullptr) object.Data = *data;
  if (!room_) return;
  Notify("OnNetworkObjectCreated", [&](RealtimeListener& l) { l.OnNetworkObjectCreated(object, info); });
}

void RelayRealtimeClient::OnLoadScene(const nlohmann::json& message) {
  relay::MessageReader reader(message);
  int scene = static_cast<int>(reader.Int("scene", 0, kMaxInt));
  if (!reader.ok()) return Dropped(wire::kLoadScene, reader.problem());
  // A load request that arrives after the room was left is ignored, so it cannot pull the phone
  // into that room's scene.
  if (!room_) return;
  Notify("OnLoadScene", [scene](RealtimeListener& l) { l.OnLoadScene(scene); });
}

}  // namespace dustup::platform
