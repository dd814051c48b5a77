#include "services/chat/channel.h"

#include <algorithm>

namespace dustup::services::chat {

Channel::Channel(std::string name, std::size_t history_length, std::size_t per_sender)
    : name_(std::move(name)), history_length_(history_length), per_sender_(per_sender) {}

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
  if (per_sender_ > 0 && !entry.sender_id.empty()) {
    const auto mine = [&](const Entry& e) { return e.sender_id == entry.sender_id; };
    if (static_cast<std::size_t>(std::count_if(history_.begin(), history_.end(), mine)) >= per_sender_) {
      history_.erase(std::find_if(history_.begin(), history_.end(), mine));
    }
  }
  history_.push_back(std::move(entry));
  while (history_.size() > history_length_) history_.pop_front();
}

bool Channel::TakeTurn(const std::string& sender_id, double now, std::size_t per_second) {
  while (!recent_.empty() && recent_.front().first <= now - 1.0) recent_.pop_front();
  if (per_second == 0) return true;
  const auto mine = std::count_if(recent_.begin(), recent_.end(), [&](const auto& e) { return e.second == sender_id; });
  if (static_cast<std::size_t>(mine) >= per_second) return false;
  recent_.emplace_back(now, sender_id);
  return true;
}

}  // namespace dustup::services::chat
