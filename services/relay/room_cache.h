#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace dustup::services::relay {

// The room's message cache: buffered calls and networked creations, kept as the exact
// text the others received, so a player who enters later gets them verbatim and in order.
class RoomCache {
 public:
  struct Entry {
    int sender = 0;
    std::string text;
  };

  RoomCache(std::size_t max_entries, std::size_t max_bytes)
      : max_entries_(max_entries), max_bytes_(max_bytes) {}

  // False, keeping nothing, when the entry would pass a bound.
  bool Add(int sender, std::string text);
  // A player who leaves takes its buffered calls and objects with it: a later player must
  // not be told about someone who is gone.
  void RemoveSender(int sender);

  const std::deque<Entry>& entries() const { return entries_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t max_entries_;
  std::size_t max_bytes_;
  std::size_t bytes_ = 0;
  std::deque<Entry> entries_;
};

}  // namespace dustup::services::relay
