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
  connections_.erase(it);
}

void Connections::MarkAdmitted(Connection& connection) {
  if (connection.stage == Stage::Greeting) ++admitted_;
  connection.stage = Stage::Master;
}

std::vector<ConnectionId> Connections::GreetingSince(std::int64_t cutoff_ms) const {
  std::vector<ConnectionId> out;
  for (const auto& [id, connection] : connections_) {
    if (connection.stage == Stage::Greeting && connection.opened_ms < cutoff_ms) out.push_back(id);
  }
  return out;
}

std::vector<ConnectionId> Connections::OfUser(const std::string& user_id) const {
  std::vector<ConnectionId> out;
  for (const auto& [id, connection] : connections_) {
    if (connection.stage != Stage::Greeting && connection.user_id == user_id) out.push_back(id);
  }
  return out;
}

void Connections::Send(ConnectionId id, const nlohmann::json& message) {
  SendText(id, Dump(message));
}

void Connections::SendText(ConnectionId id, const std::string& text) {
  Connection* connection = Find(id);
  if (connection != nullptr && connection->link.send) connection->link.send(text);
}

}  // namespace dustup::services::relay
