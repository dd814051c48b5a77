#pragma once

#include <cstdint>

namespace dustup::protocol::sealing {

// Which counters of one direction have been opened already. A counter is taken once: past
// the highest seen, or within the window below it and not yet seen. ENet delivers one
// channel in order, so an honest peer only ever moves forward; the window is there so a
// packet a hostile path holds back and sends later is still told from a repeat.
class ReplayWindow {
 public:
  static constexpr std::uint64_t kWidth = 64;

  enum class Verdict { Fresh, Repeated, TooOld };
  // What Accept would say, without taking the counter: checked before the packet is
  // opened, taken only once it opened.
  Verdict Check(std::uint64_t counter) const;
  void Accept(std::uint64_t counter);

 private:
  bool any_ = false;
  std::uint64_t highest_ = 0;
  std::uint64_t seen_ = 0;  // bit i: highest_ - i was taken
};

}  // namespace dustup::protocol::sealing
