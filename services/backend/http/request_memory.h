#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace dustup::services::backend::http {

// What the API answered to each request id, for a while, so that a phone retrying after a
// lost answer gets the first answer again instead of a second purchase. A retry that
// arrives while its first attempt is still running waits for that attempt's answer.
class RequestMemory {
 public:
  struct Reply {
    int status = 0;
    std::string body;
  };
  using Clock = std::chrono::steady_clock;

  RequestMemory(std::chrono::seconds keep_for, std::size_t capacity);

  // Nothing when the caller is the first with this key and must run the request (then it
  // calls Finish); the remembered reply otherwise.
  std::optional<Reply> Begin(const std::string& key);
  void Finish(const std::string& key, Reply reply);

 private:
  struct Entry {
    bool done = false;
    Reply reply;
    Clock::time_point at;
  };
  void Forget(Clock::time_point now);

  std::chrono::seconds keep_for_;
  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::unordered_map<std::string, Entry> entries_;
  std::deque<std::pair<Clock::time_point, std::string>> order_;
};

}  // namespace dustup::services::backend::http
