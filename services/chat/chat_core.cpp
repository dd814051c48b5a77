#include "services/chat/chat_core.h"

#include <algorithm>

namespace dustup::services::chat {

namespace wire = protocol::chat;
using wire::RefusalCode;

ChatCore::ChatCore(ChatOptions options, ChatDirectory directory, Send send, Close close)
    : options_(std::move(options)), directory_(std::move(directory)), send_(std::move(send)), close_(std::move(close)) {}

void ChatCore::Log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

void ChatCore::Open(ConnectionId connection, const std::string& address, double now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (clients_.size() >= options_.max_clients) {
    CutOff(connection, RefusalCode::ServerFull, "the chat is full");
    return;
  }
  if (!address.empty()) {
    std::size_t& waiting = waiting_by_address_[address];
    if (waiting >= options_.waiting_for_hello_per_address) {
      CutOff(connection, RefusalCode::ServerFull, "too many connections from this address are waiting to say hello");
      return;
    }
    ++waiting;
  }
  Client client;
  client.address = address;
  client.opened_at = now;
  clients_[connection] = std::move(client);
}

void ChatCore::StopWaiting(const Client& client) {
  if (client.admitted || client.address.empty()) return;
  auto it = waiting_by_address_.find(client.address);
  if (it == waiting_by_address_.end()) return;
  if (--it->second == 0) waiting_by_address_.erase(it);
}

void ChatCore::ExpireSilent(double now) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ConnectionId> silent;
  for (const auto& [id, client] : clients_) {
    if (!client.admitted && now - client.opened_at >= options_.hello_deadline_seconds) silent.push_back(id);
  }
  for (ConnectionId id : silent) CutOff(id, RefusalCode::BadHello, "no hello in time");
}

void ChatCore::Receive(ConnectionId connection, std::string_view packet, double now) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(connection);
  if (it == clients_.end()) return;  // cut off already; the transport is closing it
  // Checked before parsing, so an oversized packet never costs a read of its contents.
  if (packet.size() > wire::Limits::kMaxPacketBytes) {
    CutOff(connection, RefusalCode::Oversized, "the packet is too large");
    return;
  }
  std::string problem;
  std::optional<wire::ClientMessage> message = wire::ReadClientMessage(packet, &problem);
  if (!message) {
    // The reader reports its problem only as text, so the words "too long" select the refusal
    // code; rewording them there changes what the client is told.
    const bool oversized = problem.find("too long") != std::string::npos;
    CutOff(connection, oversized ? RefusalCode::Oversized : RefusalCode::Malformed, problem);
    return;
  }
  Handle(connection, it->second, *message, now);
}

void ChatCore::Handle(ConnectionId id, Client& client, const wire::ClientMessage& message, double now) {
  if (!client.admitted) {
    if (message.op != wire::op::kHello) {
      CutOff(id, RefusalCode::BadHello, "say hello first");
      return;
    }
    Admit(id, client, message, now);
    return;
  }
  if (message.op == wire::op::kSubscribe) {
    SubscribeTo(id, client, message.channels);
  } else if (message.op == wire::op::kUnsubscribe) {
    UnsubscribeFrom(id, client, message.channels);
  } else if (message.op == wire::op::kHello) {
    CutOff(id, RefusalCode::BadHello, "hello twice");
  } else if (!Spend(client, now)) {
    CutOff(id, RefusalCode::Flooding, "too many messages");
  } else if (message.message.size() > options_.max_message_bytes) {
    CutOff(id, RefusalCode::Oversized, "the message is too long");
  } else if (message.op == wire::op::kPublish) {
    Publish(id, client, message.channel, message.message, now);
  } else if (message.op == wire::op::kPrivate) {
    Private(client, message.to, message.message);
  } else if (message.op == wire::op::kStatus) {
    Status(id, client, message.status, message.message);
  }
}

void ChatCore::Admit(ConnectionId id, Client& client, const wire::ClientMessage& hello, double now) {
  if (hello.app != options_.application_id ||
      std::find(options_.versions.begin(), options_.versions.end(), hello.version) == options_.versions.end()) {
    CutOff(id, RefusalCode::WrongApplication, "another application or version");
    return;
  }
  if (hello.user.empty() || !directory_.verify || !directory_.verify(hello.user, hello.token)) {
    Log("chat: refused a client whose token does not vouch for its player");
    CutOff(id, RefusalCode::InvalidToken, "the token does not vouch for this player");
    return;
  }
  StopWaiting(client);
  client.admitted = true;
  client.player_id = hello.user;
  client.tokens = options_.rate_burst;
  client.refilled_at = now;
  send_(id, wire::Welcome(client.player_id));
}

void ChatCore::SubscribeTo(ConnectionId id, Client& client, const std::vector<std::string>& channels) {
  std::vector<bool> results;
  std::vector<std::pair<std::string, const Channel*>> joined;
  for (const std::string& name : channels) {
    const bool room = client.channels.size() < options_.max_channels_per_client;
    const bool listed = std::find(client.channels.begin(), client.channels.end(), name) != client.channels.end();
    const bool opens = channels_.find(name) == channels_.end();
    if (name.empty() || (!room && !listed) || (opens && channels_.size() >= options_.max_channels)) {
      results.push_back(false);
      continue;
    }
    auto [it, created] = channels_.try_emplace(name, name, options_.history_length, options_.history_per_sender);
    if (it->second.Subscribe(id)) client.channels.push_back(name);
    results.push_back(true);
    joined.push_back({name, &it->second});
  }
  send_(id, wire::Subscribed(channels, results));
  // The history follows the subscription, oldest first, so the newcomer sees the room.
  for (const auto& [name, channel] : joined) {
    if (channel->history().empty()) continue;
    std::vector<std::string> senders, messages;
    for (const Channel::Entry& entry : channel->history()) {
      senders.push_back(entry.sender);
      messages.push_back(entry.message);
    }
    send_(id, wire::Messages(name, senders, messages));
  }
}

void ChatCore::UnsubscribeFrom(ConnectionId id, Client& client, const std::vector<std::string>& channels) {
  for (const std::string& name : channels) {
    // A name that no channel bears does no harm: Leave returns early, the erase finds nothing, and
    // the answer still lists it.
    Leave(id, name);
    std::erase(client.channels, name);
  }
  send_(id, wire::Unsubscribed(channels));
}

// Changes only the channel's side. The client's own list is left to the caller, since LeaveAll is
// walking that list while it calls this.
void ChatCore::Leave(ConnectionId id, const std::string& name) {
  auto it = channels_.find(name);
  if (it == channels_.end()) return;
  it->second.Unsubscribe(id);
  // Otherwise a client subscribing to ever new names would grow the chat without end.
  if (it->second.subscribers().empty() && it->second.history().empty()) channels_.erase(it);
}

void ChatCore::LeaveAll(ConnectionId id, const Client& client) {
  for (const std::string& name : client.channels) Leave(id, name);
}

// Looked up anew for each message, so a changed display name shows from the next one on; history
// keeps the name used at the time. The player id stands in when there is no name.
std::string ChatCore::SenderName(const Client& client) const {
  std::string name = directory_.display_name ? directory_.display_name(client.player_id) : std::string();
  return name.empty() ? client.player_id : name;
}

void ChatCore::Publish(ConnectionId id, const Client& client, const std::string& channel, const std::string& text,
                       double now) {
  auto it = channels_.find(channel);
  // Only a listener may speak in a channel, so nobody writes into a room unseen.
  if (it == channels_.end() || !it->second.Has(id)) return;
  if (!it->second.TakeTurn(client.player_id, now, options_.channel_messages_per_sender_per_second)) {
    CutOff(id, RefusalCode::Flooding, "too many messages in this channel");
    return;
  }
  const std::string sender = SenderName(client);
  it->second.Append({sender, text, client.player_id});
  const std::string packet = wire::Messages(channel, {sender}, {text});
  for (ConnectionId listener : it->second.subscribers()) send_(listener, packet);
}

void ChatCore::Private(const Client& client, const std::string& to, const std::string& text) {
  const std::string sender = SenderName(client);
  // Player "p1" writing to "p2" gives "p1:p2", the same label on both sides. Nothing is stored, so
  // a receiver who is not connected will not get the message later.
  const std::string channel = client.player_id + ":" + to;
  const std::string packet = wire::PrivateFrom(sender, text, channel);
  // The receiver's every connection hears it, and the sender's own as its receipt.
  for (const auto& [id, other] : clients_) {
    if (other.admitted && (other.player_id == to || other.player_id == client.player_id)) send_(id, packet);
  }
}

void ChatCore::Status(ConnectionId id, const Client& client, int status, const std::string& text) {
  const std::string packet = wire::StatusOf(SenderName(client), status, !text.empty(), text);
  // Those who share a channel with the player hear of it, each once.
  for (const auto& entry : clients_) {
    const Client& other = entry.second;
    // Only this one connection is passed over; the same player's other connections hear the status
    // if they share a channel.
    if (entry.first == id || !other.admitted) continue;
    const bool shares = std::any_of(client.channels.begin(), client.channels.end(), [&other](const std::string& name) {
      return std::find(other.channels.begin(), other.channels.end(), name) != other.channels.end();
    });
    if (shares) send_(entry.first, packet);
  }
}

// A token bucket. With a burst of 8 and 1 per second, eight messages at once empty it; a ninth
// half a second later finds 0.5 and fails, while a full second later it finds 1 and passes.
bool ChatCore::Spend(Client& client, double now) {
  const double elapsed = std::max(0.0, now - client.refilled_at);
  client.tokens = std::min(options_.rate_burst, client.tokens + elapsed * options_.rate_per_second);
  // Never moves back, or an earlier `now` would let the same stretch of time be credited twice.
  client.refilled_at = std::max(client.refilled_at, now);
  if (client.tokens < 1.0) return false;
  client.tokens -= 1.0;
  return true;
}

void ChatCore::CutOff(ConnectionId id, RefusalCode code, const std::string& reason) {
  send_(id, wire::Refused(code, reason));
  auto it = clients_.find(id);
  if (it != clients_.end()) {
    StopWaiting(it->second);
    LeaveAll(id, it->second);
    clients_.erase(it);
  }
  close_(id);
}

void ChatCore::Closed(ConnectionId connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clients_.find(connection);
  if (it == clients_.end()) return;
  StopWaiting(it->second);
  LeaveAll(connection, it->second);
  clients_.erase(it);
}

std::size_t ChatCore::HistorySize(const std::string& channel) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = channels_.find(channel);
  return it == channels_.end() ? 0 : it->second.history().size();
}

// Counts connections, not players: one player admitted on two connections counts twice.
std::size_t ChatCore::AdmittedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(clients_.begin(), clients_.end(), [](const auto& entry) { return entry.second.admitted; }));
}

// Includes channels without listeners that remain because they hold history.
std::size_t ChatCore::ChannelCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return channels_.size();
}

}  // namespace dustup::services::chat
