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
  };

  Channel(std::string name, std::size_t history_length);

  const std::string& name() const { return name_; }
  // False when the connection already listens.
  bool Subscribe(ConnectionId connection);
  bool Unsubscribe(ConnectionId connection);
  bool Has(ConnectionId connection) const;
  const std::vector<ConnectionId>& subscribers() const { return subscribers_; }

  void Append(Entry entry);
  const std::deque<Entry>& history() const { return history_; }

 private:
  std::string name_;
  std::size_t history_length_;
  std::vector<ConnectionId> subscribers_;
  std::deque<Entry> history_;
};

}  // namespace dustup::services::chat
