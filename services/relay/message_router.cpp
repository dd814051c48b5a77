#include "services/relay/message_router.h"

#include <limits>
#include <mutex>

#include "services/relay/match_report.h"
#include "services/relay/relay_protocol.h"

namespace dustup::services::relay {
namespace {

constexpr float kMaxCoordinate = 1.0e6f;
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();
// The attribute exchange before a duel: the only call whose contents the relay corrects.
constexpr const char* kAttributesMethod = "RecieveAtts";

}  // namespace

// The raw pointer stays good because `place` holds a shared reference to the room, so the caller
// must keep `place` for as long as it uses the result.
Room* MessageRouter::SenderRoom(const Connection& sender, const Place& place, const char* op) const {
  Room* room = place.stage == Stage::Room ? place.room.get() : nullptr;
  if (room == nullptr) ctx_.Refuse(sender.id, op, ErrorCode::NotInRoom);
  return room;
}

// Call with the room's mutex held, and keep holding it while acting on the answer. Comparing the
// actor number as well catches a connection that is in the room under a different number than the
// one in `place`.
bool MessageRouter::StillIn(const Connection& sender, const Place& place, const Room& room) const {
  // Only the sender's own requests move it, one at a time, so a sender gone from its room
  // meanwhile is being hung up on by another thread (a ban, a newer connection): its last
  // words are dropped, and the reason it was given stays the last thing it hears.
  const Member* member = room.FindConnection(sender.id);
  return member != nullptr && member->actor == place.actor;
}

std::int64_t MessageRouter::SendTime(const Connection& sender, MessageReader& reader) const {
  std::int64_t now = ctx_.clock.NowMillis();
  std::int64_t claimed = reader.Int("sent", std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max(), now);
  // A message cannot have left its phone earlier than its link takes to carry it: an
  // earlier stamp would backdate a timed hit, so the relay's own arrival time stands.
  const std::int64_t earliest = now - sender.one_way_ms.load() - ctx_.limits().send_time_slack_ms;
  bool believable = claimed <= now && claimed >= earliest;
  return believable ? claimed : now;
}

// Caching comes before sending: if the cache is full nobody receives the message, so the players
// present never see something that the cache lacks. Returns false only in that case, after
// refusing the sender, so callers can undo their own changes. Needs the room's mutex.
bool MessageRouter::Deliver(const Connection& sender, Room& room, const char* op,
                            const std::string& text, int actor, bool cached) {
  if (cached && !room.cache().Add(actor, text)) {
    ctx_.Refuse(sender.id, op, ErrorCode::CacheFull);
    return false;
  }
  ctx_.Broadcast(room, text, sender.id);
  return true;
}

void MessageRouter::RemoteCall(const Connection& sender, const Place& place, const nlohmann::json& message) {
  Room* room = SenderRoom(sender, place, wire::kRpc);
  if (room == nullptr) return;
  MessageReader reader(message);
  std::int64_t view = reader.Int("view", 0, kMaxInt32, 0);
  std::string method = reader.String("method", ctx_.limits().max_method_name_bytes);
  const nlohmann::json* args = reader.Array("args", false);
  bool buffered = reader.Bool("buffered", false);
  std::int64_t sent = SendTime(sender, reader);
  if (!reader.ok() || method.empty()) {
    ctx_.Refuse(sender.id, wire::kRpc, ErrorCode::InvalidMessage,
                reader.ok() ? "empty method name" : reader.problem());
    return;
  }
  nlohmann::json forwarded = {{"type", wire::kRpc},  {"sender", place.actor}, {"sent", sent},
                               {"view", view},        {"method", method},
                               {"args", args != nullptr ? *args : nlohmann::json::array()}};
  const bool attributes = method == kAttributesMethod;
  std::string text = attributes ? std::string() : Dump(forwarded);
  std::lock_guard<std::mutex> lock(room->mutex());
  if (!StillIn(sender, place, *room)) return;
  MatchReporter reporter(ctx_);
  if (attributes) {
    // What a phone says of its own health and damage reaches the other phone as the
    // backend knows it; once a match, so written here under the lock.
    reporter.CorrectAttributes(*room, place.actor, view, forwarded["args"]);
    text = Dump(forwarded);
  }
  if (!reporter.RemoteCall(*room, place.actor, view, method, args, sent)) {
    ctx_.Refuse(sender.id, wire::kRpc, ErrorCode::InvalidMessage, "the duel's rules do not allow it");
    return;
  }
  Deliver(sender, *room, wire::kRpc, text, place.actor, buffered);
}

void MessageRouter::RaiseEvent(const Connection& sender, const Place& place, const nlohmann::json& message) {
  Room* room = SenderRoom(sender, place, wire::kEvent);
  if (room == nullptr) return;
  MessageReader reader(message);
  std::int64_t code = reader.Int("code", 0, 255);
  std::int64_t sent = SendTime(sender, reader);
  if (!reader.ok()) {
    ctx_.Refuse(sender.id, wire::kEvent, ErrorCode::InvalidMessage, reader.problem());
    return;
  }
  auto content = message.find("content");
  const std::string text = Dump({{"type", wire::kEvent}, {"sender", place.actor}, {"sent", sent},
                                 {"code", code},
                                 {"content", content != message.end() ? *content : nlohmann::json()}});
  std::lock_guard<std::mutex> lock(room->mutex());
  if (!StillIn(sender, place, *room)) return;
  Deliver(sender, *room, wire::kEvent, text, place.actor, false);
}

void MessageRouter::Instantiate(const Connection& sender, const Place& place, const nlohmann::json& message) {
  Room* room = SenderRoom(sender, place, wire::kInstantiate);
  if (room == nullptr) return;
  MessageReader reader(message);
  std::int64_t id = reader.Int("id", 1, kMaxInt32);
  std::string resource = reader.String("resource", ctx_.limits().max_resource_name_bytes);
  auto position = reader.Floats("position", 3, kMaxCoordinate);
  auto rotation = reader.Floats("rotation", 4, 2.0f);
  std::int64_t group = reader.Int("group", 0, 255, 0);
  const nlohmann::json* data = reader.Array("data", false);
  std::int64_t sent = SendTime(sender, reader);
  if (!reader.ok() || resource.empty()) {
    ctx_.Refuse(sender.id, wire::kInstantiate, ErrorCode::InvalidMessage,
                reader.ok() ? "empty resource name" : reader.problem());
    return;
  }
  const std::string text = Dump({{"type", wire::kInstantiated}, {"owner", place.actor}, {"sent", sent},
                                 {"id", id},                    {"resource", resource},
                                 {"position", *position},       {"rotation", *rotation},
                                 {"group", group},
                                 {"data", data != nullptr ? *data : nlohmann::json::array()}});
  bool owned = id / wire::kObjectIdsPerActor == place.actor && id % wire::kObjectIdsPerActor != 0;
  std::lock_guard<std::mutex> lock(room->mutex());
  if (!StillIn(sender, place, *room)) return;
  if (!owned || room->ObjectCount(place.actor) >= ctx_.limits().max_objects_per_player) {
    ctx_.Refuse(sender.id, wire::kInstantiate, ErrorCode::InvalidObjectId,
                owned ? "too many objects" : "the id is not the sender's");
    return;
  }
  if (!room->AddObject(static_cast<int>(id), place.actor)) {
    ctx_.Refuse(sender.id, wire::kInstantiate, ErrorCode::InvalidObjectId, "the id is in use");
    return;
  }
  if (!Deliver(sender, *room, wire::kInstantiate, text, place.actor, true)) {
    room->RemoveObject(static_cast<int>(id));
  }
}

void MessageRouter::LoadScene(const Connection& sender, const Place& place, const nlohmann::json& message) {
  Room* room = SenderRoom(sender, place, wire::kLoadScene);
  if (room == nullptr) return;
  MessageReader reader(message);
  std::int64_t scene = reader.Int("scene", 0, ctx_.limits().max_scene_index);
  if (!reader.ok()) {
    ctx_.Refuse(sender.id, wire::kLoadScene, ErrorCode::InvalidMessage, reader.problem());
    return;
  }
  std::lock_guard<std::mutex> lock(room->mutex());
  if (!StillIn(sender, place, *room)) return;
  // Checked under the same lock that covers the change below, so the master cannot be replaced
  // between the two.
  if (room->MasterActor() != place.actor) {
    ctx_.Refuse(sender.id, wire::kLoadScene, ErrorCode::NotMasterClient);
    return;
  }
  // The room records the scene before the broadcast, and match reports read it from there. One
  // lock covers both steps, so the recorded scene is the last one announced.
  room->SetScene(static_cast<int>(scene));
  // Everybody loads, the master included: one path for every phone of the room.
  ctx_.Broadcast(*room, Dump({{"type", wire::kLoadScene}, {"scene", scene}}));
}

}  // namespace dustup::services::relay
