#pragma once

#include <cstddef>
#include <cstdint>

namespace dustup::services::relay {

// What one connection may still send, and what it may still make the relay send: a bucket
// of messages and one of bytes for what comes in, and one of bytes for what goes out
// because of it. Each is refilled at a steady rate up to a burst, on the relay's clock;
// what comes in also earns a fixed multiple of its size in what may go out.
class MessageBudget {
 public:
  struct Limits {
    double messages_per_second = 0;
    double message_burst = 0;
    double bytes_per_second = 0;
    double byte_burst = 0;
    double amplification_ratio = 0;
    double amplified_bytes_per_second = 0;
    double amplified_byte_burst = 0;
  };

  MessageBudget() = default;
  MessageBudget(const Limits& limits, std::int64_t now_ms);

  // Takes one message of `bytes` from the budget; false once it is spent.
  bool Spend(std::size_t bytes, std::int64_t now_ms);
  // Charges what the relay sent because of this connection; false once that is spent.
  bool Charge(std::size_t bytes, std::int64_t now_ms);

 private:
  void Refill(std::int64_t now_ms);

  Limits limits_;
  double messages_ = 0;
  double bytes_ = 0;
  double amplified_ = 0;
  std::int64_t refilled_ms_ = 0;
};

}  // namespace dustup::services::relay
