#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/engine/frame_clock.h"

namespace dustup::bot {

// Frames of a fixed length, each one started no sooner than its time on the wall clock.
// The World sees exactly the steps of the virtual clock, so a seed plays the same duel at
// wall-clock speed as it does flat out; only the waiting between frames differs.
class PacedClock : public engine::FrameClock {
 public:
  using Clock = std::chrono::steady_clock;
  using Wait = std::function<void(Clock::time_point)>;

  // `wait` blocks until the given time (the thread's sleep when none is given).
  explicit PacedClock(float step = 1.0f / 60.0f, Wait wait = {})
      : step_(step > 0.0f ? step : 1.0f / 60.0f), wait_(std::move(wait)) {}

  float NextDelta() override {
    const auto now = Clock::now();
    if (frames_ == 0) start_ = now;
    const auto due = start_ + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(static_cast<double>(step_) * static_cast<double>(frames_)));
    ++frames_;
    if (due > now) {
      if (wait_) {
        wait_(due);
      } else {
        std::this_thread::sleep_until(due);
      }
    }
    return step_;
  }

 private:
  float step_;
  Wait wait_;
  long long frames_ = 0;
  Clock::time_point start_;
};

}  // namespace dustup::bot
