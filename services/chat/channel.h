#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace dustup::services::chat {

using ConnectionId = std::uint64_t;

// One public channel: who listens, in the order they subscribed, and the last messages.
class Channel {
 public:
  struct Entry {
    std::string sender;
    std::string message;
    std::string sender_id;  // the player, whose share of the history is bounded
  };

  // `per_sender`: how much of the history one player may hold.
  Channel(std::string name, std::size_t history_length, std::size_t per_sender = 0);

  const std::string& name() const { return name_; }
  // False when the connection already listens.
  bool Subscribe(ConnectionId connection);
  bool Unsubscribe(ConnectionId connection);
  bool Has(ConnectionId connection) const;
  const std::vector<ConnectionId>& subscribers() const { return subscribers_; }

  // Past the sender's share, the sender's own oldest message makes room; past the
  // length, the channel's oldest.
  void Append(Entry entry);
  const std::deque<Entry>& history() const { return history_; }
  // Counts one message of `sender_id` at `now` seconds; false when the sender has had its
  // share of the last second already.
  bool TakeTurn(const std::string& sender_id, double now, std::size_t per_second);

 private:
  std::string name_;
  std::size_t history_length_;
  std::size_t per_sender_;
  std::vector<ConnectionId> subscribers_;
  std::deque<Entry> history_;
  std::deque<std::pair<double, std::string>> recent_;  // the last second's messages, oldest first
};

}  // namespace dustup::services::chat
