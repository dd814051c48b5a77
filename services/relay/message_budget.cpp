/*
 * Three token buckets that share one refill time. Spend and Charge first add what the elapsed time
 * earned, then subtract the cost even when it overdraws, so a balance can go below zero and has to
 * be earned back before calls succeed again.
 */
#include "services/relay/message_budget.h"

#include <algorithm>

namespace dustup::services::relay {

MessageBudget::MessageBudget(const Limits& limits, std::int64_t now_ms)
    : limits_(limits),
      messages_(limits.message_burst),
      bytes_(limits.byte_burst),
      amplified_(limits.amplified_byte_burst),
      refilled_ms_(now_ms) {}

void MessageBudget::Refill(std::int64_t now_ms) {
  // A clock reading older than the last refill earns nothing and does not move the refill time
  // back. At 20 messages per second, 250 ms earn 5, up to the burst.
  const double seconds = static_cast<double>(std::max<std::int64_t>(0, now_ms - refilled_ms_)) / 1000.0;
  refilled_ms_ = std::max(refilled_ms_, now_ms);
  messages_ = std::min(limits_.message_burst, messages_ + seconds * limits_.messages_per_second);
  bytes_ = std::min(limits_.byte_burst, bytes_ + seconds * limits_.bytes_per_second);
  amplified_ = std::min(limits_.amplified_byte_burst,
                        amplified_ + seconds * limits_.amplified_bytes_per_second);
}

bool MessageBudget::Spend(std::size_t bytes, std::int64_t now_ms) {
  Refill(now_ms);
  messages_ -= 1;
  bytes_ -= static_cast<double>(bytes);
  // With a ratio of 4, a message of 500 bytes earns 2000 bytes of outgoing allowance.
  const double earned = limits_.amplification_ratio * static_cast<double>(bytes);
  amplified_ = std::min(limits_.amplified_byte_burst, amplified_ + earned);
  return messages_ >= 0 && bytes_ >= 0;
}

bool MessageBudget::Charge(std::size_t bytes, std::int64_t now_ms) {
  Refill(now_ms);
  amplified_ -= static_cast<double>(bytes);
  return amplified_ >= 0;
}

}  // namespace dustup::services::relay
