#include "services/relay/connections.h"

#include "services/relay/relay_protocol.h"

namespace dustup::services::relay {

ConnectionId Connections::Open(PeerLink link, std::int64_t now_ms,
                               const MessageBudget::Limits& budget) {
  ConnectionId id = next_id_++;
  Connection connection;
  connection.id = id;
  connection.link = std::move(link);
  connection.opened_ms = now_ms;
  connection.budget = MessageBudget(budget, now_ms);
  connections_.emplace(id, std::move(connection));
  greeting_by_opening_.emplace(now_ms, id);
  return id;
}

Connection* Connections::Find(ConnectionId id) {
  auto it = connections_.find(id);
  return it == connections_.end() ? nullptr : &it->second;
}

void Connections::Remove(ConnectionId id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  if (it->second.stage != Stage::Greeting) --admitted_;
  Unindex(it->second);
  connections_.erase(it);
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
  connection.stage = Stage::Master;
}

std::vector<ConnectionId> Connections::GreetingSince(std::int64_t cutoff_ms) const {
  std::vector<ConnectionId> out;
  for (const auto& [opened_ms, id] : greeting_by_opening_) {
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

void Connections::SendText(ConnectionId id, const std::string& text) {
  Connection* connection = Find(id);
  if (connection != nullptr && connection->link.send) connection->link.send(text);
}

}  // namespace dustup::services::relay
