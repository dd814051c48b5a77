#pragma once

#include <chrono>

namespace dustup::engine {

// Where a World's frame times come from. The virtual clock hands out a fixed step so a
// seeded World plays the same duel twice, as fast as the machine allows; the real-time
// clock measures the wall clock (and can pace frames) for interactive play.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  // The time of the frame about to run, in seconds.
  virtual float NextDelta() = 0;
};

class VirtualClock : public FrameClock {
 public:
  explicit VirtualClock(float step = 1.0f / 60.0f) : step_(step > 0.0f ? step : 1.0f / 60.0f) {}
  float NextDelta() override { return step_; }

 private:
  float step_;
};

class RealTimeClock : public FrameClock {
 public:
  // With a frame rate, NextDelta waits until the frame is due; 0 runs unpaced.
  explicit RealTimeClock(float framesPerSecond = 60.0f);
  float NextDelta() override;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::duration period_{};
  Clock::time_point last_;
};

}  // namespace dustup::engine
