#include "services/relay/message_budget.h"

#include <algorithm>

namespace dustup::services::relay {

MessageBudget::MessageBudget(const Limits& limits, std::int64_t now_ms)
    : limits_(limits),
      messages_(limits.message_burst),
      bytes_(limits.byte_burst),
      refilled_ms_(now_ms) {}

bool MessageBudget::Spend(std::size_t bytes, std::int64_t now_ms) {
  const double seconds = static_cast<double>(std::max<std::int64_t>(0, now_ms - refilled_ms_)) / 1000.0;
  refilled_ms_ = std::max(refilled_ms_, now_ms);
  messages_ = std::min(limits_.message_burst, messages_ + seconds * limits_.messages_per_second);
  bytes_ = std::min(limits_.byte_burst, bytes_ + seconds * limits_.bytes_per_second);
  messages_ -= 1;
  bytes_ -= static_cast<double>(bytes);
  return messages_ >= 0 && bytes_ >= 0;
}

}  // namespace dustup::services::relay
