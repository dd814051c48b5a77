#pragma once

#include <cstdint>

namespace dustup::services::relay {

// How much one connection may make the relay complain about it (error replies, log
// lines): a burst, refilled at a steady rate, on the relay's clock. Past it the relay goes
// quiet about that connection rather than answer a flood of junk one for one.
class ComplaintBudget {
 public:
  ComplaintBudget() = default;
  ComplaintBudget(double burst, double per_second, std::int64_t now_ms);

  // Takes one complaint; false when none is left.
  bool Take(std::int64_t now_ms);
  // Whether a complaint could be taken now, without taking it.
  bool Spent(std::int64_t now_ms);
  // Complaints held back since the last call.
  std::uint64_t TakeHeldBack();

 private:
  void Refill(std::int64_t now_ms);

  double burst_ = 0;
  double per_second_ = 0;
  double left_ = 0;
  std::int64_t refilled_ms_ = 0;
  std::uint64_t held_back_ = 0;
};

}  // namespace dustup::services::relay
