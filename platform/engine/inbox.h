#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace dustup::engine {

// Events from outside a World (backend results, realtime messages, chat, push) wait
// here until the World's next frame delivers them on its main loop, in arrival order.
// Posting may happen from any thread (network transports run their own); delivery
// happens only on the thread that ticks the World.
class Inbox {
 public:
  using Event = std::function<void()>;

  void Post(Event event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }

  // Runs every event posted before this call; events posted while delivering wait for
  // the next frame, so a handler that posts again cannot starve the frame.
  void Deliver() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (events_.empty()) return;  // most frames: no deque made and thrown away
    std::deque<Event> batch;
    batch.swap(events_);
    lock.unlock();
    // A throwing event must not cost the ones behind it their delivery (each is some
    // caller's only answer): they all run, then the first failure is passed on.
    std::exception_ptr failure;
    for (auto& event : batch) {
      try {
        event();
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
  }

  bool Empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Event> events_;
};

}  // namespace dustup::engine
