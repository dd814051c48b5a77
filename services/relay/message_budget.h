#pragma once

#include <cstddef>
#include <cstdint>

namespace dustup::services::relay {

// What one connection may still send: a bucket of messages and one of bytes, refilled at
// a steady rate up to a burst, on the relay's clock.
class MessageBudget {
 public:
  struct Limits {
    double messages_per_second = 0;
    double message_burst = 0;
    double bytes_per_second = 0;
    double byte_burst = 0;
  };

  MessageBudget() = default;
  MessageBudget(const Limits& limits, std::int64_t now_ms);

  // Takes one message of `bytes` from the budget; false once it is spent.
  bool Spend(std::size_t bytes, std::int64_t now_ms);

 private:
  Limits limits_;
  double messages_ = 0;
  double bytes_ = 0;
  std::int64_t refilled_ms_ = 0;
};

}  // namespace dustup::services::relay
