#include "services/relay/message_router.h"

#include <limits>

#include "services/relay/match_report.h"
#include "services/relay/relay_protocol.h"

namespace dustup::services::relay {
namespace {

constexpr float kMaxCoordinate = 1.0e6f;
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

}  // namespace

Room* MessageRouter::SenderRoom(const Connection& sender, const char* op) const {
  Room* room = ctx_.RoomOf(sender);
  if (room == nullptr) ctx_.Refuse(sender.id, op, ErrorCode::NotInRoom);
  return room;
}

std::int64_t MessageRouter::SendTime(MessageReader& reader) const {
  std::int64_t now = ctx_.clock.NowMillis();
  std::int64_t claimed = reader.Int("sent", std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max(), now);
  bool believable = claimed <= now && claimed >= now - ctx_.limits().max_send_time_age_ms;
  return believable ? claimed : now;
}

bool MessageRouter::Deliver(Connection& sender, Room& room, const char* op,
                            const nlohmann::json& out, bool cached) {
  std::string text = Dump(out);
  if (cached && !room.cache().Add(sender.actor, text)) {
    ctx_.Refuse(sender.id, op, ErrorCode::CacheFull);
    return false;
  }
  ctx_.Broadcast(room, text, sender.id);
  return true;
}

void MessageRouter::RemoteCall(Connection& sender, const nlohmann::json& message) {
  Room* room = SenderRoom(sender, wire::kRpc);
  if (room == nullptr) return;
  MessageReader reader(message);
  std::int64_t view = reader.Int("view", 0, kMaxInt32, 0);
  std::string method = reader.String("method", ctx_.limits().max_method_name_bytes);
  const nlohmann::json* args = reader.Array("args", false);
  bool buffered = reader.Bool("buffered", false);
  std::int64_t sent = SendTime(reader);
  if (!reader.ok() || method.empty()) {
    ctx_.Refuse(sender.id, wire::kRpc, ErrorCode::InvalidMessage,
                reader.ok() ? "empty method name" : reader.problem());
    return;
  }
  nlohmann::json out = {{"type", wire::kRpc},  {"sender", sender.actor}, {"sent", sent},
                        {"view", view},        {"method", method},
                        {"args", args != nullptr ? *args : nlohmann::json::array()}};
  if (Deliver(sender, *room, wire::kRpc, out, buffered)) {
    MatchReporter(ctx_).RemoteCall(*room, sender.actor, method, args);
  }
}

void MessageRouter::RaiseEvent(Connection& sender, const nlohmann::json& message) {
  Room* room = SenderRoom(sender, wire::kEvent);
  if (room == nullptr) return;
  MessageReader reader(message);
  std::int64_t code = reader.Int("code", 0, 255);
  std::int64_t sent = SendTime(reader);
  if (!reader.ok()) {
    ctx_.Refuse(sender.id, wire::kEvent, ErrorCode::InvalidMessage, reader.problem());
    return;
  }
  auto content = message.find("content");
  nlohmann::json out = {{"type", wire::kEvent}, {"sender", sender.actor}, {"sent", sent},
                        {"code", code},
                        {"content", content != message.end() ? *content : nlohmann::json()}};
  Deliver(sender, *room, wire::kEvent, out, false);
}

void MessageRouter::Instantiate(Connection& sender, const nlohmann::json& message) {
  Room* room = SenderRoom(sender, wire::kInstantiate);
  if (room == nullptr) return;
  MessageReader reader(message);
  std::int64_t id = reader.Int("id", 1, kMaxInt32);
  std::string resource = reader.String("resource", ctx_.limits().max_resource_name_bytes);
  auto position = reader.Floats("position", 3, kMaxCoordinate);
  auto rotation = reader.Floats("rotation", 4, 2.0f);
  std::int64_t group = reader.Int("group", 0, 255, 0);
  const nlohmann::json* data = reader.Array("data", false);
  std::int64_t sent = SendTime(reader);
  if (!reader.ok() || resource.empty()) {
    ctx_.Refuse(sender.id, wire::kInstantiate, ErrorCode::InvalidMessage,
                reader.ok() ? "empty resource name" : reader.problem());
    return;
  }
  bool owned = id / wire::kObjectIdsPerActor == sender.actor && id % wire::kObjectIdsPerActor != 0;
  if (!owned || room->ObjectCount(sender.actor) >= ctx_.limits().max_objects_per_player) {
    ctx_.Refuse(sender.id, wire::kInstantiate, ErrorCode::InvalidObjectId,
                owned ? "too many objects" : "the id is not the sender's");
    return;
  }
  nlohmann::json out = {{"type", wire::kInstantiated}, {"owner", sender.actor}, {"sent", sent},
                        {"id", id},                    {"resource", resource},
                        {"position", *position},       {"rotation", *rotation},
                        {"group", group},
                        {"data", data != nullptr ? *data : nlohmann::json::array()}};
  if (!room->AddObject(static_cast<int>(id), sender.actor)) {
    ctx_.Refuse(sender.id, wire::kInstantiate, ErrorCode::InvalidObjectId, "the id is in use");
    return;
  }
  if (!Deliver(sender, *room, wire::kInstantiate, out, true)) room->RemoveObject(static_cast<int>(id));
}

void MessageRouter::LoadScene(Connection& sender, const nlohmann::json& message) {
  Room* room = SenderRoom(sender, wire::kLoadScene);
  if (room == nullptr) return;
  MessageReader reader(message);
  std::int64_t scene = reader.Int("scene", 0, ctx_.limits().max_scene_index);
  if (!reader.ok()) {
    ctx_.Refuse(sender.id, wire::kLoadScene, ErrorCode::InvalidMessage, reader.problem());
    return;
  }
  if (room->MasterActor() != sender.actor) {
    ctx_.Refuse(sender.id, wire::kLoadScene, ErrorCode::NotMasterClient);
    return;
  }
  room->SetScene(static_cast<int>(scene));
  // Everybody loads, the master included: one path for every phone of the room.
  ctx_.Broadcast(*room, Dump({{"type", wire::kLoadScene}, {"scene", scene}}));
}

}  // namespace dustup::services::relay
