#include "services/relay/relay_core.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "services/log/structured_log.h"
#include "services/relay/relay_protocol.h"

namespace dustup::services::relay {
namespace {

// "event=refused service=relay connection=7 reason=..." — never the token.
std::string Refusal(ConnectionId id, ErrorCode code, const std::string& player = {}) {
  return StructuredLine("refused", {{"service", "relay"},
                                    {"connection", std::to_string(id)},
                                    {"player", player.empty() ? "-" : player},
                                    {"code", std::to_string(static_cast<int>(code))},
                                    {"reason", ErrorText(code)}});
}

// "event=refused service=relay connection=7 player=... reason=..." for a client whose
// messages made the relay send more than its budget allows.
std::string Amplified(ConnectionId id, const std::string& player, const std::string& bytes) {
  return StructuredLine("refused", {{"service", "relay"},
                                    {"connection", std::to_string(id)},
                                    {"player", player.empty() ? "-" : player},
                                    {"code", std::to_string(static_cast<int>(ErrorCode::TooManyMessages))},
                                    {"reason", "made the relay send too much"},
                                    {"bytes", bytes}});
}

// Bytes sent since the message being handled on this thread came in. Everything a message
// causes is sent on the thread that handles it, before its call returns; the count lives
// on that call's stack and only for its length.
thread_local std::size_t* metered = nullptr;

class MeterScope {
 public:
  explicit MeterScope(std::size_t& into) : previous_(metered) { metered = &into; }
  ~MeterScope() { metered = previous_; }
  MeterScope(const MeterScope&) = delete;
  MeterScope& operator=(const MeterScope&) = delete;

 private:
  std::size_t* previous_;
};

}  // namespace

RelayCore::RelayCore(RelayOptions options, TokenVerifier verifier,
                     std::shared_ptr<const TimeSource> time)
    : options_(std::move(options)),
      authenticator_(options_.game_version, std::move(verifier)),
      clock_(std::move(time)),
      rooms_(options_.limits),
      lobby_(connections_, options_.limits),
      context_{options_, connections_, rooms_, lobby_, clock_},
      room_operations_(context_),
      router_(context_) {}

ConnectionId RelayCore::Open(PeerLink link) {
  std::lock_guard<std::mutex> lock(structure_);
  const RelayLimits& limits = options_.limits;
  // Every send to this client passes here, whichever part of the relay makes it: the
  // one place that keeps packets under the transport's cap and meters who caused them.
  auto id = std::make_shared<ConnectionId>(0);
  if (link.send) {
    link.send = [this, id, send = std::move(link.send)](const std::string& text) { Emit(*id, text, send); };
  }
  *id = connections_.Open(std::move(link), clock_.NowMillis(),
                          {limits.messages_per_second, limits.message_burst, limits.bytes_per_second,
                           limits.byte_burst, limits.amplification_ratio,
                           limits.amplified_bytes_per_second, limits.amplified_byte_burst});
  return *id;
}

void RelayCore::Emit(ConnectionId to, const std::string& text,
                     const std::function<void(const std::string&)>& send) {
  if (text.size() > options_.limits.max_packet_bytes) {
    // The transport would refuse it without a word, and the client would wait forever.
    context_.Log("relay: a " + std::to_string(text.size()) + "-byte message to connection " +
                 std::to_string(to) + " is over the " + std::to_string(options_.limits.max_packet_bytes) +
                 "-byte packet cap; not sent");
    return;
  }
  if (metered != nullptr) *metered += text.size();
  send(text);
}

void RelayCore::HangUp(ConnectionId id, const std::string& op, ErrorCode code) {
  Connection* connection = connections_.Find(id);
  if (connection == nullptr) return;
  // Its messages still being handled on other threads stop here, and it is out of its
  // room first: the reason is the last thing it hears, whatever its room says meanwhile.
  connection->Shut();
  room_operations_.Drop(*connection);
  context_.Refuse(id, op, code);
  PeerLink link = connection->link;
  connections_.Remove(id);
  if (link.close) link.close();
}

void RelayCore::Sweep() {
  std::lock_guard<std::mutex> lock(structure_);
  const std::int64_t cutoff = clock_.NowMillis() - options_.limits.auth_deadline_ms;
  for (ConnectionId id : connections_.GreetingSince(cutoff)) {
    context_.Log(Refusal(id, ErrorCode::AuthenticationTimeout));
    HangUp(id, wire::kConnect, ErrorCode::AuthenticationTimeout);
  }
}

void RelayCore::SetBanned(const std::string& user_id, bool banned) {
  std::lock_guard<std::mutex> lock(structure_);
  if (!banned) {
    banned_.erase(user_id);
    return;
  }
  banned_.insert(user_id);
  for (ConnectionId id : connections_.OfUser(user_id)) {
    context_.Log(Refusal(id, ErrorCode::AccountBanned, user_id));
    HangUp(id, "", ErrorCode::AccountBanned);
  }
}

void RelayCore::ReplaceBans(std::set<std::string> banned) {
  std::vector<std::string> added;
  {
    std::lock_guard<std::mutex> lock(structure_);
    for (const auto& user : banned) {
      if (banned_.count(user) == 0) added.push_back(user);
    }
    banned_ = std::move(banned);
  }
  for (const auto& user : added) SetBanned(user, true);
}

void RelayCore::Close(ConnectionId id) {
  std::shared_ptr<Connection> shared = connections_.Acquire(id);
  if (shared == nullptr) return;
  // A message of this client still being handled on another thread is finished first.
  std::lock_guard<std::mutex> turn(shared->turn);
  std::lock_guard<std::mutex> lock(structure_);
  Connection* connection = connections_.Find(id);
  if (connection == nullptr) return;
  room_operations_.Drop(*connection);
  connections_.Remove(id);
}

std::size_t RelayCore::RoomCount() const {
  std::lock_guard<std::mutex> lock(structure_);
  return rooms_.size();
}

std::size_t RelayCore::PlayersOnline() const { return connections_.AdmittedCount(); }

void RelayCore::SetLinkDelay(ConnectionId id, std::int64_t one_way_ms) {
  if (std::shared_ptr<Connection> connection = connections_.Acquire(id)) {
    connection->one_way_ms.store(std::max<std::int64_t>(0, one_way_ms));
  }
}

void RelayCore::Receive(ConnectionId id, std::string_view text) {
  std::shared_ptr<Connection> connection = connections_.Acquire(id);
  if (connection == nullptr) return;
  std::lock_guard<std::mutex> turn(connection->turn);
  if (!connection->PlaceNow().open) return;
  if (!connection->budget.Spend(text.size(), clock_.NowMillis())) {
    // One flooding peer must not slow the rooms of everybody else: it goes.
    Overspent(id, "");
    return;
  }
  if (text.size() > options_.limits.max_message_bytes) {
    context_.Log("relay: connection " + std::to_string(id) + " sent " +
                 std::to_string(text.size()) + " bytes, over the limit; refused");
    context_.Refuse(id, "", ErrorCode::MessageTooLarge);
    return;
  }
  std::string problem;
  std::optional<nlohmann::json> message = ParseObject(text, options_.limits.max_json_depth, &problem);
  const nlohmann::json* type = nullptr;
  if (message) {
    auto found = message->find("type");
    if (found != message->end() && found->is_string()) type = &*found;
    else problem = "no message type";
  }
  if (type == nullptr) {
    context_.Log("relay: connection " + std::to_string(id) + " sent an invalid message (" +
                 problem + "); refused");
    context_.Refuse(id, "", ErrorCode::InvalidMessage, problem);
    return;
  }
  std::string op = type->get<std::string>();
  std::size_t emitted = 0;
  try {
    MeterScope meter(emitted);
    if (Forwarded(op)) {
      Forward(*connection, op, *message);
    } else {
      std::lock_guard<std::mutex> lock(structure_);
      if (connections_.Find(id) != nullptr) Dispatch(*connection, op, *message);
    }
  } catch (const std::exception& e) {
    // A handler that trips over a case nobody foresaw must not take the relay down.
    context_.Log("relay: \"" + op + "\" from connection " + std::to_string(id) + " failed: " +
                 e.what());
    context_.Refuse(id, op, ErrorCode::InternalError);
  }
  ChargeSender(*connection, emitted);
}

void RelayCore::ChargeSender(Connection& connection, std::size_t emitted) {
  if (connection.budget.Charge(emitted, clock_.NowMillis())) return;
  // What one client says must not turn into a flood to everybody else: it goes.
  Overspent(connection.id, std::to_string(emitted));
}

void RelayCore::Overspent(ConnectionId id, const std::string& amplified_bytes) {
  std::lock_guard<std::mutex> lock(structure_);
  Connection* connection = connections_.Find(id);
  if (connection == nullptr) return;
  context_.Log(amplified_bytes.empty()
                   ? Refusal(id, ErrorCode::TooManyMessages, connection->user_id)
                   : Amplified(id, connection->user_id, amplified_bytes));
  HangUp(id, "", ErrorCode::TooManyMessages);
}

bool RelayCore::Forwarded(const std::string& type) {
  return type == wire::kPing || type == wire::kRpc || type == wire::kEvent ||
         type == wire::kInstantiate || type == wire::kLoadScene;
}

void RelayCore::Forward(Connection& connection, const std::string& type,
                        const nlohmann::json& message) {
  if (type == wire::kPing) return Pong(connection, message);
  const Place place = connection.PlaceNow();
  if (!place.open) return;
  if (place.stage == Stage::Greeting) {
    return context_.Refuse(connection.id, type, ErrorCode::NotConnected);
  }
  if (type == wire::kRpc) return router_.RemoteCall(connection, place, message);
  if (type == wire::kEvent) return router_.RaiseEvent(connection, place, message);
  if (type == wire::kInstantiate) return router_.Instantiate(connection, place, message);
  router_.LoadScene(connection, place, message);
}

void RelayCore::Dispatch(Connection& connection, const std::string& type,
                         const nlohmann::json& message) {
  if (connection.stage == Stage::Greeting) {
    if (type == wire::kConnect) return Admit(connection, message);
    return context_.Refuse(connection.id, type, ErrorCode::NotConnected);
  }
  if (type == wire::kConnect) return context_.Refuse(connection.id, type, ErrorCode::AlreadyConnected);
  if (type == wire::kJoinLobby) return room_operations_.JoinLobby(connection);
  if (type == wire::kCreateRoom) return room_operations_.Create(connection, message);
  if (type == wire::kJoinRoom) return room_operations_.Join(connection, message);
  if (type == wire::kJoinRandom) return room_operations_.JoinRandom(connection, message);
  if (type == wire::kLeaveRoom) return room_operations_.Leave(connection);
  if (type == wire::kSetRoom) return room_operations_.Set(connection, message);
  context_.Refuse(connection.id, type, ErrorCode::InvalidMessage, "unknown message type");
}

void RelayCore::Admit(Connection& connection, const nlohmann::json& message) {
  Authenticator::Outcome outcome = authenticator_.Admit(message);
  if (outcome.code == ErrorCode::Ok && banned_.count(outcome.user_id) > 0) {
    outcome.code = ErrorCode::AccountBanned;
  }
  // The same player again is most often a phone whose old link died unnoticed: the newer
  // connection wins, and the older one is ended before the count is checked.
  if (outcome.code == ErrorCode::Ok) {
    for (ConnectionId older : connections_.OfUser(outcome.user_id)) {
      context_.Log(Refusal(older, ErrorCode::Replaced, outcome.user_id));
      HangUp(older, "", ErrorCode::Replaced);
    }
  }
  if (outcome.code == ErrorCode::Ok &&
      connections_.AdmittedCount() >= options_.limits.max_connections) {
    outcome.code = ErrorCode::ServerFull;
  }
  if (outcome.code != ErrorCode::Ok) {
    // The token is a secret: the log names the refusal, never the values.
    context_.Log(Refusal(connection.id, outcome.code));
    context_.Refuse(connection.id, wire::kConnect, outcome.code);
    ConnectionId id = connection.id;
    PeerLink link = connection.link;
    connections_.Remove(id);
    if (link.close) link.close();
    return;
  }
  {
    std::lock_guard<std::mutex> place(connection.place);
    connection.user_id = outcome.user_id;
  }
  connections_.MarkAdmitted(connection);
  connections_.Send(connection.id, {{"type", wire::kConnected},
                                    {"user_id", connection.user_id},
                                    {"server_time", clock_.NowMillis()},
                                    {"players_online", connections_.AdmittedCount()}});
}

void RelayCore::Pong(Connection& connection, const nlohmann::json& message) {
  MessageReader reader(message);
  std::int64_t client_time = reader.Int("client_time", std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::max(), 0);
  if (!reader.ok()) return context_.Refuse(connection.id, wire::kPing, ErrorCode::InvalidMessage);
  connections_.Send(connection.id, {{"type", wire::kPong},
                                    {"client_time", client_time},
                                    {"server_time", clock_.NowMillis()}});
}

}  // namespace dustup::services::relay
