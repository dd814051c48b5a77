#include "services/backend/http/request_memory.h"

namespace dustup::services::backend::http {
namespace {

// A first attempt that has not answered by then is taken as lost; the retry runs anew.
constexpr std::chrono::seconds kLongestWait{30};

}  // namespace

RequestMemory::RequestMemory(std::chrono::seconds keep_for, std::size_t capacity)
    : keep_for_(keep_for), capacity_(capacity) {}

std::optional<RequestMemory::Reply> RequestMemory::Begin(const std::string& key) {
  std::unique_lock<std::mutex> lock(mutex_);
  const Clock::time_point now = Clock::now();
  Forget(now);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    entries_.emplace(key, Entry{false, {}, now});
    order_.emplace_back(now, key);
    return std::nullopt;
  }
  finished_.wait_until(lock, now + kLongestWait, [&] {
    auto found = entries_.find(key);
    return found == entries_.end() || found->second.done;
  });
  it = entries_.find(key);
  if (it != entries_.end() && it->second.done) return it->second.reply;
  const Clock::time_point again = Clock::now();
  entries_[key] = Entry{false, {}, again};
  order_.emplace_back(again, key);
  return std::nullopt;
}

void RequestMemory::Finish(const std::string& key, Reply reply) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = entries_[key];
    entry.done = true;
    entry.reply = std::move(reply);
    entry.at = Clock::now();
    order_.emplace_back(entry.at, key);
  }
  finished_.notify_all();
}

// Oldest first: by age, and by count so a flood of ids cannot grow the memory without
// bound. A record stands for its entry only while the entry was not touched since.
void RequestMemory::Forget(Clock::time_point now) {
  while (!order_.empty() &&
         (order_.front().first + keep_for_ < now || order_.size() > capacity_)) {
    const auto& [at, key] = order_.front();
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.done && it->second.at == at) entries_.erase(it);
    order_.pop_front();
  }
}

}  // namespace dustup::services::backend::http
