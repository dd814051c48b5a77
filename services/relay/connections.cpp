/*
 * Keeps the table of open clients, and the indexes and counters that must agree with it. Open
 * files a connection under its opening time, MarkAdmitted moves it to the index by user, and
 * Remove takes it out of whichever index its stage points to, so the stage, opening time and user
 * id must still match what was filed. Lookups take only one shard's mutex.
 */
#include "services/relay/connections.h"

#include "services/relay/relay_protocol.h"
#include "services/relay/room.h"

namespace dustup::services::relay {

// The copied shared_ptr keeps the room alive for the caller even if the connection moves on or is
// removed meanwhile.
Place Connection::PlaceNow() const {
  std::lock_guard<std::mutex> lock(place);
  return {open, stage, room, actor};
}

void Connection::Move(Stage to, std::shared_ptr<Room> into, int as_actor) {
  std::lock_guard<std::mutex> lock(place);
  stage = to;
  room = std::move(into);
  actor = as_actor;
}

void Connection::Shut() {
  std::lock_guard<std::mutex> lock(place);
  open = false;
}

ConnectionId Connections::Open(PeerLink link, std::int64_t now_ms,
                               const MessageBudget::Limits& budget) {
  ConnectionId id = next_id_++;
  auto connection = std::make_shared<Connection>();
  connection->id = id;
  connection->link = std::move(link);
  connection->opened_ms = now_ms;
  connection->budget = MessageBudget(budget, now_ms);
  {
    Shard& shard = ShardOf(id);
    std::lock_guard<std::mutex> lock(shard.mutex);
    // The connection is filled in before this point, because from here on other threads can
    // acquire it.
    shard.connections.emplace(id, std::move(connection));
  }
  ++open_;
  greeting_by_opening_.emplace(now_ms, id);
  return id;
}

Connection* Connections::Find(ConnectionId id) { return Acquire(id).get(); }

std::shared_ptr<Connection> Connections::Acquire(ConnectionId id) const {
  const Shard& shard = ShardOf(id);
  std::lock_guard<std::mutex> lock(shard.mutex);
  auto it = shard.connections.find(id);
  return it == shard.connections.end() ? nullptr : it->second;
}

void Connections::Remove(ConnectionId id) {
  // Declared outside the locked block so that, if this is the last reference, the connection is
  // destroyed after the shard's lock is released.
  std::shared_ptr<Connection> gone;
  {
    Shard& shard = ShardOf(id);
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto it = shard.connections.find(id);
    if (it == shard.connections.end()) return;
    gone = std::move(it->second);
    shard.connections.erase(it);
  }
  --open_;
  if (gone->stage != Stage::Greeting) --admitted_;
  Unindex(*gone);
  // A message of this client still being handled elsewhere sees it gone and stops there.
  std::lock_guard<std::mutex> lock(gone->place);
  gone->open = false;
  // Whoever still holds the connection would otherwise keep the room alive through it.
  gone->room.reset();
}

void Connections::Unindex(const Connection& connection) {
  if (connection.stage == Stage::Greeting) {
    greeting_by_opening_.erase({connection.opened_ms, connection.id});
    return;
  }
  auto user = admitted_by_user_.find(connection.user_id);
  if (user == admitted_by_user_.end()) return;
  std::erase(user->second, connection.id);
  if (user->second.empty()) admitted_by_user_.erase(user);
}

void Connections::MarkAdmitted(Connection& connection) {
  if (connection.stage == Stage::Greeting) {
    ++admitted_;
    greeting_by_opening_.erase({connection.opened_ms, connection.id});
    admitted_by_user_[connection.user_id].push_back(connection.id);
  }
  // Comes last because the test above needs the old stage. A connection coming back from the lobby
  // or a room skips that block, so it is not counted or indexed twice.
  connection.Move(Stage::Master);
}

std::vector<ConnectionId> Connections::GreetingSince(std::int64_t cutoff_ms) const {
  std::vector<ConnectionId> out;
  for (const auto& [opened_ms, id] : greeting_by_opening_) {
    // The set is ordered by opening time, so the walk can stop here. With openings at 100, 250 and
    // 400 and a cutoff of 250, only the first is returned.
    if (opened_ms >= cutoff_ms) break;
    out.push_back(id);
  }
  return out;
}

std::vector<ConnectionId> Connections::OfUser(const std::string& user_id) const {
  auto user = admitted_by_user_.find(user_id);
  return user == admitted_by_user_.end() ? std::vector<ConnectionId>{} : user->second;
}

void Connections::Send(ConnectionId id, const nlohmann::json& message) {
  SendText(id, Dump(message));
}

void Connections::SendText(ConnectionId id, const std::string& text) const {
  // The shard's lock is not held while the link queues the text.
  std::shared_ptr<Connection> connection = Acquire(id);
  if (connection != nullptr && connection->link.send) connection->link.send(text);
}

}  // namespace dustup::services::relay
