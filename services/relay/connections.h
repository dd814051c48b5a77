#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/relay/message_budget.h"

namespace dustup::services::relay {

using ConnectionId = std::uint64_t;
class Room;

// How the relay reaches one client. Called from whichever thread handles the message that
// causes the send, with a room's lock or the relay's structure lock held, and for one
// client possibly from several threads at once: both must be safe to call from any
// thread, must only queue work and must never call back into the relay.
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

// Where a connection stands, as one consistent copy: what the forwarding of in-room
// traffic reads without the relay's structure lock.
struct Place {
  bool open = false;
  Stage stage = Stage::Greeting;
  std::shared_ptr<Room> room;
  int actor = 0;
};

// One client. `stage`, `user_id`, `room` and `actor` change only under the relay's
// structure lock, and then through Move/Admit so that `place` guards them too: a holder
// of the structure lock reads them directly, anybody else through PlaceNow.
struct Connection {
  ConnectionId id = 0;
  PeerLink link;
  Stage stage = Stage::Greeting;
  std::string user_id;
  std::shared_ptr<Room> room;  // while in Stage::Room
  int actor = 0;               // the actor number in that room
  std::int64_t opened_ms = 0;  // on the relay's clock
  // Half the round trip its transport last measured; 0 for a link of no delay.
  std::atomic<std::int64_t> one_way_ms{0};
  bool open = true;            // false once the table let go of it
  // Held for the whole of one message from this client, so its messages are handled, and
  // what they cause is sent, in the order they came in. Guards `budget`.
  std::mutex turn;
  MessageBudget budget;
  mutable std::mutex place;

  Place PlaceNow() const;
  // The relay is hanging up on it: what it still sends is no longer handled.
  void Shut();
  void Move(Stage to, std::shared_ptr<Room> into = nullptr, int as_actor = 0);
};

// Every open connection, by id, and the one way to write to them. The table is split into
// shards of their own small lock, so that finding a connection, which every forwarded
// message does for its sender and each receiver, never waits for the relay's structure
// lock nor for traffic of most other connections. The indexes by player and by opening
// time, and the changes of stage, are kept by callers holding the structure lock.
class Connections {
 public:
  ConnectionId Open(PeerLink link, std::int64_t now_ms, const MessageBudget::Limits& budget);
  // Valid until the connection is removed: for callers holding the structure lock.
  Connection* Find(ConnectionId id);
  // Shared, for callers that may see the connection removed while they use it.
  std::shared_ptr<Connection> Acquire(ConnectionId id) const;
  void Remove(ConnectionId id);

  void Send(ConnectionId id, const nlohmann::json& message);
  void SendText(ConnectionId id, const std::string& text) const;

  std::size_t OpenCount() const { return open_.load(); }
  // Admitted players: the count of players online. Safe from any thread.
  std::size_t AdmittedCount() const { return admitted_.load(); }
  // Call once the connection's user_id is set.
  void MarkAdmitted(Connection& connection);
  // Connections still waiting for admission that were opened before `cutoff_ms`.
  std::vector<ConnectionId> GreetingSince(std::int64_t cutoff_ms) const;
  // Admitted connections of one player.
  std::vector<ConnectionId> OfUser(const std::string& user_id) const;

 private:
  static constexpr std::size_t kShards = 64;
  struct Shard {
    mutable std::mutex mutex;
    std::unordered_map<ConnectionId, std::shared_ptr<Connection>> connections;
  };
  Shard& ShardOf(ConnectionId id) { return shards_[id % kShards]; }
  const Shard& ShardOf(ConnectionId id) const { return shards_[id % kShards]; }
  void Unindex(const Connection& connection);

  std::array<Shard, kShards> shards_;
  // Indexes beside the table, so admission and the sweep of late greetings cost the few
  // connections they concern rather than a walk over tens of thousands.
  std::unordered_map<std::string, std::vector<ConnectionId>> admitted_by_user_;
  std::set<std::pair<std::int64_t, ConnectionId>> greeting_by_opening_;
  std::atomic<ConnectionId> next_id_{1};
  std::atomic<std::size_t> open_{0};
  std::atomic<std::size_t> admitted_{0};
};

}  // namespace dustup::services::relay
