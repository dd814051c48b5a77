#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/relay/message_budget.h"

namespace dustup::services::relay {

using ConnectionId = std::uint64_t;

// How the relay reaches one client. Both are called with the relay's lock held: they must
// only queue work and never call back into the relay.
struct PeerLink {
  std::function<void(const std::string& text)> send;
  // The relay is done with this client (refused at admission): flush and hang up.
  std::function<void()> close;
};

enum class Stage {
  Greeting,  // transport open, not yet admitted
  Master,    // admitted, neither in the lobby nor in a room
  Lobby,
  Room,
};

struct Connection {
  ConnectionId id = 0;
  PeerLink link;
  Stage stage = Stage::Greeting;
  std::string user_id;
  std::string room;  // the room's name while in Stage::Room
  int actor = 0;     // the actor number in that room
  std::int64_t opened_ms = 0;  // on the relay's clock
  MessageBudget budget;
};

// Every open connection, by id, and the one way to write to them.
class Connections {
 public:
  ConnectionId Open(PeerLink link, std::int64_t now_ms, const MessageBudget::Limits& budget);
  Connection* Find(ConnectionId id);
  void Remove(ConnectionId id);

  void Send(ConnectionId id, const nlohmann::json& message);
  void SendText(ConnectionId id, const std::string& text);

  std::size_t OpenCount() const { return connections_.size(); }
  // Admitted players: the count of players online.
  std::size_t AdmittedCount() const { return admitted_; }
  // Call once the connection's user_id is set.
  void MarkAdmitted(Connection& connection);
  // Connections still waiting for admission that were opened before `cutoff_ms`.
  std::vector<ConnectionId> GreetingSince(std::int64_t cutoff_ms) const;
  // Admitted connections of one player.
  std::vector<ConnectionId> OfUser(const std::string& user_id) const;

 private:
  void Unindex(const Connection& connection);

  std::unordered_map<ConnectionId, Connection> connections_;
  // Indexes beside the table, so admission and the sweep of late greetings cost the few
  // connections they concern rather than a walk over tens of thousands.
  std::unordered_map<std::string, std::vector<ConnectionId>> admitted_by_user_;
  std::set<std::pair<std::int64_t, ConnectionId>> greeting_by_opening_;
  ConnectionId next_id_ = 1;
  std::size_t admitted_ = 0;
};

}  // namespace dustup::services::relay
