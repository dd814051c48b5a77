#include "services/relay/room_operations.h"

#include "services/log/structured_log.h"
#include "services/relay/match_report.h"
#include "services/relay/relay_protocol.h"

namespace dustup::services::relay {

void RoomOperations::JoinLobby(Connection& connection) {
  if (connection.stage == Stage::Room) {
    ctx_.Refuse(connection.id, wire::kJoinLobby, ErrorCode::AlreadyInRoom);
    return;
  }
  connection.Move(Stage::Lobby);
  ctx_.lobby.Join(connection.id);
}

// A missing object counts as no properties and succeeds. The first bad pair stops the loop and
// fills `code` and `problem`, which success leaves untouched; `out` may then hold earlier pairs,
// so callers discard it on failure.
bool RoomOperations::ReadProperties(const nlohmann::json* object, Properties& out,
                                    ErrorCode& code, std::string& problem) const {
  if (object == nullptr) return true;
  const RelayLimits& limits = ctx_.limits();
  for (const auto& [key, value] : object->items()) {
    if (!value.is_string()) {
      code = ErrorCode::InvalidMessage;
      problem = "property \"" + key + "\" is not a string";
      return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    if (key.empty() || key.size() > limits.max_property_key_bytes ||
        text.size() > limits.max_property_value_bytes) {
      code = ErrorCode::PropertiesTooLarge;
      problem = "a property key or value is too long";
      return false;
    }
    out[key] = text;
  }
  return true;
}

bool RoomOperations::CheckLobbyShare(const Connection& connection, const char* op,
                                     const RoomSettings& settings) const {
  // Every browsing player is sent what a room shows the lobby: a room may not show much.
  if (PropertyBytes(LobbyPropertiesOf(settings)) <= ctx_.limits().max_lobby_properties_bytes) return true;
  ctx_.Refuse(connection.id, op, ErrorCode::PropertiesTooLarge,
              "the lobby-visible properties are over " +
                  std::to_string(ctx_.limits().max_lobby_properties_bytes) + " bytes");
  return false;
}

bool RoomOperations::CheckCanJoin(const Connection& connection, const char* op) {
  if (connection.stage != Stage::Room) return true;
  ctx_.Refuse(connection.id, op, ErrorCode::AlreadyInRoom);
  return false;
}

bool RoomOperations::ReadRoomOptions(const Connection& connection, const char* op, const nlohmann::json& options,
                                     std::string& name, RoomSettings& settings) const {
  const RelayLimits& limits = ctx_.limits();
  MessageReader reader(options);
  name = reader.String("name", limits.max_room_name_bytes, "");
  settings.max_players = static_cast<int>(reader.Int("max_players", 1, limits.max_players_per_room));
  settings.open = reader.Bool("open", true);
  settings.visible = reader.Bool("visible", true);
  const nlohmann::json* properties = reader.Object("properties", false);
  const nlohmann::json* lobby_keys = reader.Array("lobby_keys", false);
  if (!reader.ok()) {
    ctx_.Refuse(connection.id, op, ErrorCode::InvalidRoomOptions, reader.problem());
    return false;
  }
  ErrorCode code = ErrorCode::Ok;
  std::string problem;
  if (!ReadProperties(properties, settings.properties, code, problem) ||
      settings.properties.size() > limits.max_room_properties) {
    ctx_.Refuse(connection.id, op, code == ErrorCode::Ok ? ErrorCode::PropertiesTooLarge : code, problem);
    return false;
  }
  if (lobby_keys != nullptr) {
    if (lobby_keys->size() > limits.max_lobby_keys) {
      ctx_.Refuse(connection.id, op, ErrorCode::PropertiesTooLarge, "too many lobby keys");
      return false;
    }
    for (const auto& key : *lobby_keys) {
      if (!key.is_string() || key.get_ref<const std::string&>().size() > limits.max_property_key_bytes) {
        ctx_.Refuse(connection.id, op, ErrorCode::InvalidRoomOptions, "a lobby key is not a short string");
        return false;
      }
      settings.lobby_keys.push_back(key.get<std::string>());
    }
  }
  return CheckLobbyShare(connection, op, settings);
}

void RoomOperations::CreateAndEnter(Connection& connection, const char* op, const std::string& name,
                                    RoomSettings settings) {
  RoomDirectory::Created created = ctx_.rooms.Create(name, std::move(settings));
  if (created.code != ErrorCode::Ok) {
    ctx_.Refuse(connection.id, op, created.code);
    return;
  }
  ctx_.Log(StructuredLine("room_opened", {{"room", created.room->name()},
                                          {"player", connection.user_id}}));
  Enter(connection, created.room, true);
}

void RoomOperations::Create(Connection& connection, const nlohmann::json& message) {
  if (!CheckCanJoin(connection, wire::kCreateRoom)) return;
  std::string name;
  RoomSettings settings;
  if (!ReadRoomOptions(connection, wire::kCreateRoom, message, name, settings)) return;
  CreateAndEnter(connection, wire::kCreateRoom, name, std::move(settings));
}

void RoomOperations::Join(Connection& connection, const nlohmann::json& message) {
  if (!CheckCanJoin(connection, wire::kJoinRoom)) return;
  MessageReader reader(message);
  std::string name = reader.String("name", ctx_.limits().max_room_name_bytes);
  if (!reader.ok()) {
    ctx_.Refuse(connection.id, wire::kJoinRoom, ErrorCode::InvalidMessage, reader.problem());
    return;
  }
  std::shared_ptr<Room> room = ctx_.rooms.Find(name);
  // The order decides the answer when several reasons apply: a room both closed and full gives
  // GameClosed. The null test must come first because the others read the room. Visibility is not
  // tested, so a hidden room can be joined by its name.
  ErrorCode code = room == nullptr              ? ErrorCode::GameDoesNotExist
                   : !room->settings().open     ? ErrorCode::GameClosed
                   : room->Full()               ? ErrorCode::GameFull
                                                : ErrorCode::Ok;
  if (code != ErrorCode::Ok) {
    ctx_.Refuse(connection.id, wire::kJoinRoom, code);
    return;
  }
  Enter(connection, room, false);
}

void RoomOperations::JoinRandom(Connection& connection, const nlohmann::json& message) {
  if (!CheckCanJoin(connection, wire::kJoinRandom)) return;
  MessageReader reader(message);
  int max_players = static_cast<int>(reader.Int("max_players", 0, ctx_.limits().max_players_per_room, 0));
  const nlohmann::json* filter_object = reader.Object("filter", false);
  const nlohmann::json* create = reader.Object("create", false);
  Properties filter;
  ErrorCode code = ErrorCode::InvalidMessage;
  std::string problem = reader.problem();
  if (!reader.ok() || !ReadProperties(filter_object, filter, code, problem)) {
    ctx_.Refuse(connection.id, wire::kJoinRandom, code, problem);
    return;
  }
  // The options of the room to open when none matches are read first, so a search whose
  // options are refused never takes a seat in somebody's room either.
  std::string name;
  RoomSettings settings;
  if (create != nullptr && !ReadRoomOptions(connection, wire::kJoinRandom, *create, name, settings)) return;
  std::shared_ptr<Room> room = ctx_.rooms.FindRandom(filter, max_players);
  if (room != nullptr) {
    Enter(connection, room, false);
    return;
  }
  if (create == nullptr) {
    ctx_.Refuse(connection.id, wire::kJoinRandom, ErrorCode::NoRandomMatchFound);
    return;
  }
  // Looking and opening are one step under the structure lock: of two searches of one
  // kind, the second always finds the room the first opened.
  CreateAndEnter(connection, wire::kJoinRandom, name, std::move(settings));
}

void RoomOperations::Enter(Connection& connection, const std::shared_ptr<Room>& shared, bool created) {
  ctx_.lobby.Leave(connection.id);
  Room& room = *shared;
  {
    // The newcomer's snapshot and what the room says next reach everybody in one order.
    std::lock_guard<std::mutex> lock(room.mutex());
    // Add runs first, as an argument of Move, so the snapshot sent below is taken with the
    // newcomer already a member.
    connection.Move(Stage::Room, shared, room.Add(connection.id, connection.user_id));
    ctx_.connections.Send(connection.id, {{"type", wire::kJoinedRoom},
                                          {"created", created},
                                          {"actor", connection.actor},
                                          {"master", room.MasterActor()},
                                          {"room", room.Describe()},
                                          {"players", room.DescribePlayers()}});
    // A late player loads what the room plays before it hears what happened there.
    if (room.scene() >= 0) {
      ctx_.connections.Send(connection.id, {{"type", wire::kLoadScene}, {"scene", room.scene()}});
    }
    for (const RoomCache::Entry& entry : room.cache().entries()) {
      ctx_.connections.SendText(connection.id, entry.text);
    }
    // Not checked for null: the player was added a few lines above under the same lock.
    const Member* member = room.FindActor(connection.actor);
    ctx_.Broadcast(room, Dump({{"type", wire::kPlayerEntered}, {"player", DescribeMember(*member)}}),
                   connection.id);
    MatchReporter(ctx_).Entered(room);
  }
  ctx_.lobby.Publish(room);
}

void RoomOperations::Leave(Connection& connection) {
  if (connection.stage != Stage::Room) {
    ctx_.Refuse(connection.id, wire::kLeaveRoom, ErrorCode::NotInRoom);
    return;
  }
  Depart(connection, true);
}

// Works from any stage and sends no refusal, unlike Leave. The lobby is left in both cases, since
// a connection outside a room may be browsing.
void RoomOperations::Drop(Connection& connection) {
  if (connection.stage == Stage::Room) Depart(connection, false);
  ctx_.lobby.Leave(connection.id);
}

void RoomOperations::Depart(Connection& connection, bool tell_leaver) {
  // The room and user id are copied before the stage changes: the rest of the method needs them,
  // and the shared pointer keeps the room alive after the directory lets go of it.
  std::shared_ptr<Room> room = connection.room;
  const std::string user_id = connection.user_id;
  connection.Move(Stage::Master);
  if (tell_leaver) ctx_.connections.Send(connection.id, {{"type", wire::kLeftRoom}});
  if (room == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(room->mutex());
    int master_before = room->MasterActor();
    // Told before the player is gone, so the report still names both players.
    MatchReporter(ctx_).Leaving(*room, user_id);
    std::optional<Member> gone = room->Remove(connection.id);
    if (!room->Empty()) {
      if (gone) {
        ctx_.Broadcast(*room, Dump({{"type", wire::kPlayerLeft},
                                    {"player", DescribeMember(*gone)},
                                    {"master", room->MasterActor()}}));
      }
      // Say actor 1 is master and leaves, and the room then names 2: the others get kPlayerLeft
      // with master 2, then kMasterChanged with master 2. If actor 3 leaves instead, only
      // kPlayerLeft goes out.
      if (room->MasterActor() != master_before) {
        ctx_.Broadcast(*room, Dump({{"type", wire::kMasterChanged}, {"master", room->MasterActor()}}));
      }
    } else if (room->scene() > 0) {
      // A room that went on to a scene of its own held a match, now over.
      ctx_.Log(StructuredLine("match_finished", {{"room", room->name()}, {"scene", std::to_string(room->scene())}}));
    }
  }
  if (room->Empty()) {
    const std::string name = room->name();
    ctx_.Log(StructuredLine("room_closed", {{"room", name}}));
    ctx_.rooms.Remove(name);
    ctx_.lobby.Withdraw(name);
    return;
  }
  ctx_.lobby.Publish(*room);
}

void RoomOperations::Set(Connection& connection, const nlohmann::json& message) {
  Room* room = ctx_.RoomOf(connection);
  if (room == nullptr) {
    ctx_.Refuse(connection.id, wire::kSetRoom, ErrorCode::NotInRoom);
    return;
  }
  MessageReader reader(message);
  const nlohmann::json* properties = reader.Object("properties", false);
  bool has_open = reader.Has("open"), has_visible = reader.Has("visible");
  bool open = reader.Bool("open", room->settings().open);
  bool visible = reader.Bool("visible", room->settings().visible);
  Properties changes;
  ErrorCode code = ErrorCode::InvalidMessage;
  std::string problem = reader.problem();
  if (!reader.ok() || !ReadProperties(properties, changes, code, problem)) {
    ctx_.Refuse(connection.id, wire::kSetRoom, code, problem);
    return;
  }
  Properties merged = room->settings().properties;
  for (const auto& [key, value] : changes) merged[key] = value;
  if (merged.size() > ctx_.limits().max_room_properties) {
    ctx_.Refuse(connection.id, wire::kSetRoom, ErrorCode::PropertiesTooLarge, "too many properties");
    return;
  }
  RoomSettings proposed = room->settings();
  proposed.properties = std::move(merged);
  if (!CheckLobbyShare(connection, wire::kSetRoom, proposed)) return;
  nlohmann::json changed = {{"type", wire::kRoomChanged}, {"properties", changes}};
  if (has_open) changed["open"] = open;
  if (has_visible) changed["visible"] = visible;
  {
    std::lock_guard<std::mutex> lock(room->mutex());
    room->settings().properties = std::move(proposed.properties);
    room->settings().open = open;
    room->settings().visible = visible;
    ctx_.Broadcast(*room, Dump(changed));
  }
  ctx_.lobby.Publish(*room);
}

}  // namespace dustup::services::relay
