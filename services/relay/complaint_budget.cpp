/*
 * Limits how often complaints pass, using an allowance that refills with time, and counts those
 * held back so they can be reported later.
 */
#include "services/relay/complaint_budget.h"

#include <algorithm>

namespace dustup::services::relay {

ComplaintBudget::ComplaintBudget(double burst, double per_second, std::int64_t now_ms)
    : burst_(burst), per_second_(per_second), left_(burst), refilled_ms_(now_ms) {}

void ComplaintBudget::Refill(std::int64_t now_ms) {
  // An earlier or equal time changes nothing, so no interval is credited twice.
  if (now_ms <= refilled_ms_) return;
  const double seconds = static_cast<double>(now_ms - refilled_ms_) / 1000.0;
  left_ = std::min(burst_, left_ + seconds * per_second_);
  refilled_ms_ = now_ms;
}

bool ComplaintBudget::Take(std::int64_t now_ms) {
  Refill(now_ms);
  if (left_ < 1) {
    ++held_back_;
    return false;
  }
  left_ -= 1;
  return true;
}

// Only looks: unlike Take, it neither uses the allowance nor counts a refusal.
bool ComplaintBudget::Spent(std::int64_t now_ms) {
  Refill(now_ms);
  return left_ < 1;
}

std::uint64_t ComplaintBudget::TakeHeldBack() {
  std::uint64_t held = held_back_;
  // Reset on reading, so each refusal is reported once.
  held_back_ = 0;
  return held;
}

}  // namespace dustup::services::relay
