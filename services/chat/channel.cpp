/*
 * Keeps a channel's subscribers, without duplicates, and a bounded message history. There is no
 * locking here, so callers must serialize access.
 */
#include "services/chat/channel.h"

#include <algorithm>

namespace dustup::services::chat {

Channel::Channel(std::string name, std::size_t history_length)
    : name_(std::move(name)), history_length_(history_length) {}

bool Channel::Subscribe(ConnectionId connection) {
  if (Has(connection)) return false;
  subscribers_.push_back(connection);
  return true;
}

bool Channel::Unsubscribe(ConnectionId connection) {
  auto it = std::find(subscribers_.begin(), subscribers_.end(), connection);
  if (it == subscribers_.end()) return false;
  // Invalidates iterators into subscribers(), so do not unsubscribe while looping over that list.
  subscribers_.erase(it);
  return true;
}

bool Channel::Has(ConnectionId connection) const {
  return std::find(subscribers_.begin(), subscribers_.end(), connection) != subscribers_.end();
}

void Channel::Append(Entry entry) {
  // Added first, then trimmed from the oldest end; a history length of 0 keeps nothing.
  history_.push_back(std::move(entry));
  while (history_.size() > history_length_) history_.pop_front();
}

}  // namespace dustup::services::chat
