#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "protocol/chat/chat_wire.h"
#include "services/chat/channel.h"
#include "services/chat/chat_options.h"

namespace dustup::services::chat {

// The chat as one object, knowing nothing of transports: connections open, send packets
// and close; the core answers through `send` and ends a connection through `close`.
// Safe to call from several threads; one call runs at a time.
class ChatCore {
 public:
  using Send = std::function<void(ConnectionId, std::string packet)>;
  using Close = std::function<void(ConnectionId)>;

  ChatCore(ChatOptions options, ChatDirectory directory, Send send, Close close);

  // A transport opened a connection from `address` (empty: one in this process) at `now`
  // seconds; it must say hello before anything else counts, and within the deadline.
  void Open(ConnectionId connection, const std::string& address = {}, double now = 0.0);
  // Cuts off the connections that have not said hello by the deadline.
  void ExpireSilent(double now);
  // One packet from a connection, at `now` seconds on any steady clock.
  void Receive(ConnectionId connection, std::string_view packet, double now);
  // The transport lost the connection (or closed it at the core's word).
  void Closed(ConnectionId connection);

  // For tests and the operator: how many messages a channel keeps, who is admitted.
  std::size_t HistorySize(const std::string& channel) const;
  std::size_t AdmittedCount() const;
  std::size_t ChannelCount() const;

 private:
  struct Client {
    bool admitted = false;
    std::string address;
    double opened_at = 0.0;
    std::string player_id;
    double tokens = 0.0;
    double refilled_at = 0.0;
    std::vector<std::string> channels;
  };

  void Handle(ConnectionId id, Client& client, const protocol::chat::ClientMessage& message, double now);
  void Admit(ConnectionId id, Client& client, const protocol::chat::ClientMessage& hello, double now);
  void SubscribeTo(ConnectionId id, Client& client, const std::vector<std::string>& channels);
  void UnsubscribeFrom(ConnectionId id, Client& client, const std::vector<std::string>& channels);
  void Publish(ConnectionId id, const Client& client, const std::string& channel, const std::string& text,
               double now);
  // The client no longer counts among its address's connections waiting for hello.
  void StopWaiting(const Client& client);
  void Private(const Client& client, const std::string& to, const std::string& text);
  void Status(ConnectionId id, const Client& client, int status, const std::string& text);
  // Takes one message from the client's allowance; false when it has none left.
  bool Spend(Client& client, double now);
  void CutOff(ConnectionId id, protocol::chat::RefusalCode code, const std::string& reason);
  // The connection stops listening to `name`; the channel goes when it is left idle.
  void Leave(ConnectionId id, const std::string& name);
  void LeaveAll(ConnectionId id, const Client& client);
  std::string SenderName(const Client& client) const;
  void Log(const std::string& line) const;

  ChatOptions options_;
  ChatDirectory directory_;
  Send send_;
  Close close_;
  mutable std::mutex mutex_;
  std::map<ConnectionId, Client> clients_;
  std::map<std::string, Channel> channels_;
  std::map<std::string, std::size_t> waiting_by_address_;
};

}  // namespace dustup::services::chat
