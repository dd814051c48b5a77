#include "protocol/sealing/replay_window.h"

namespace dustup::protocol::sealing {

ReplayWindow::Verdict ReplayWindow::Check(std::uint64_t counter) const {
  if (!any_ || counter > highest_) return Verdict::Fresh;
  const std::uint64_t behind = highest_ - counter;
  if (behind >= kWidth) return Verdict::TooOld;
  return (seen_ >> behind & 1) != 0 ? Verdict::Repeated : Verdict::Fresh;
}

void ReplayWindow::Accept(std::uint64_t counter) {
  if (!any_) {
    any_ = true;
    highest_ = counter;
    seen_ = 1;
    return;
  }
  if (counter > highest_) {
    const std::uint64_t ahead = counter - highest_;
    seen_ = ahead >= kWidth ? 0 : seen_ << ahead;
    seen_ |= 1;
    highest_ = counter;
    return;
  }
  seen_ |= std::uint64_t{1} << (highest_ - counter);
}

}  // namespace dustup::protocol::sealing
