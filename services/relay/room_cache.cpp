/*
 * Stores room messages as text with their senders in arrival order, refusing additions past either
 * limit and dropping a sender's entries on request.
 */
#include "services/relay/room_cache.h"

#include <algorithm>

namespace dustup::services::relay {

bool RoomCache::Add(int sender, std::string text) {
  if (entries_.size() >= max_entries_ || bytes_ + text.size() > max_bytes_) return false;
  // Counted before the move, which may leave `text` empty.
  bytes_ += text.size();
  entries_.push_back({sender, std::move(text)});
  return true;
}

void RoomCache::RemoveSender(int sender) {
  auto gone = std::remove_if(entries_.begin(), entries_.end(),
                             [sender](const Entry& e) { return e.sender == sender; });
  for (auto it = gone; it != entries_.end(); ++it) bytes_ -= it->text.size();
  entries_.erase(gone, entries_.end());
}

}  // namespace dustup::services::relay
