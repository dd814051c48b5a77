/*
 * Measures the real time between frames and, given a rate, sleeps until the next is due.
 */
#include "platform/engine/frame_clock.h"

#include <thread>

namespace dustup::engine {

RealTimeClock::RealTimeClock(float framesPerSecond) : last_(Clock::now()) {
  if (framesPerSecond > 0.0f) {
    period_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / static_cast<double>(framesPerSecond)));
  }
}

float RealTimeClock::NextDelta() {
  if (period_ > Clock::duration::zero()) std::this_thread::sleep_until(last_ + period_);
  const Clock::time_point now = Clock::now();
  const float delta = std::chrono::duration<float>(now - last_).count();
  // Counted from the actual wake-up, so a late frame is not made up by shorter ones.
  last_ = now;
  return delta;
}

}  // namespace dustup::engine
