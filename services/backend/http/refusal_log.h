#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "services/backend/backend_options.h"

namespace dustup::services::backend::http {

// What the HTTP front end may say about the requests it refuses. Each address has a few
// lines, refilled slowly; past them its refusals are only counted, and the count is
// written once a second. A client sending a flood of bad tickets then costs the log a line
// a second, whatever the log level, and every address still has its first refusals told
// in full.
class RefusalLog {
 public:
  using Clock = std::chrono::steady_clock;
  struct Limits {
    double lines_per_address = 5;             // the burst
    double lines_per_address_per_minute = 6;  // its refill
    std::size_t addresses = 10000;            // budgets kept at once; past it they start afresh
  };

  RefusalLog(LogSink log, Limits limits);

  // From any thread. An empty address (a caller in this process) is never held back.
  void Refused(const std::string& address, const std::string& line, Clock::time_point now = Clock::now());
  // Writes the count held back, at most once a second; the event loop calls it each turn.
  void Flush(Clock::time_point now = Clock::now());
  std::uint64_t HeldBack() const;

 private:
  struct Budget {
    double left = 0;
    Clock::time_point refilled;
  };
  bool Take(const std::string& address, Clock::time_point now);
  void FlushLocked(Clock::time_point now);

  LogSink log_;
  Limits limits_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Budget> budgets_;
  std::uint64_t held_ = 0;          // since the last count written
  std::uint64_t held_in_all_ = 0;
  std::unordered_set<std::string> held_addresses_;
  Clock::time_point last_count_{};
};

}  // namespace dustup::services::backend::http
