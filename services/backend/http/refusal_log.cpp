#include "services/backend/http/refusal_log.h"

#include <algorithm>

#include "services/log/structured_log.h"

namespace dustup::services::backend::http {

RefusalLog::RefusalLog(LogSink log, Limits limits) : log_(std::move(log)), limits_(limits) {}

bool RefusalLog::Take(const std::string& address, Clock::time_point now) {
  auto it = budgets_.find(address);
  if (it == budgets_.end()) {
    // Forgetting every budget at once is lenient (each address gets its burst again) but
    // keeps the map bounded against a client cycling through addresses.
    if (budgets_.size() >= limits_.addresses) budgets_.clear();
    it = budgets_.emplace(address, Budget{limits_.lines_per_address, now}).first;
  }
  Budget& budget = it->second;
  const double minutes = std::chrono::duration<double>(now - budget.refilled).count() / 60.0;
  if (minutes > 0) {
    budget.left = std::min(limits_.lines_per_address, budget.left + minutes * limits_.lines_per_address_per_minute);
    budget.refilled = now;
  }
  if (budget.left < 1) return false;
  budget.left -= 1;
  return true;
}

void RefusalLog::Refused(const std::string& address, const std::string& line, Clock::time_point now) {
  if (!log_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (address.empty() || Take(address, now)) {
    lock.unlock();
    log_(line);
    return;
  }
  ++held_;
  ++held_in_all_;
  if (held_addresses_.size() < limits_.addresses) held_addresses_.insert(address);
  FlushLocked(now);
}

void RefusalLog::Flush(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  FlushLocked(now);
}

void RefusalLog::FlushLocked(Clock::time_point now) {
  if (held_ == 0 || now - last_count_ < std::chrono::seconds(1)) return;
  const std::string line = StructuredLine(
      "refused_quietly", {{"count", std::to_string(held_)}, {"addresses", std::to_string(held_addresses_.size())}});
  held_ = 0;
  held_addresses_.clear();
  last_count_ = now;
  log_(line);
}

std::uint64_t RefusalLog::HeldBack() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_in_all_;
}

}  // namespace dustup::services::backend::http
