#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace dustup::services::relay {

// Where the relay's time comes from: a monotonic count. Tests hand in a clock they move by
// hand, so the shared clock is checked without sleeping.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual std::chrono::nanoseconds Now() const = 0;
};

class SteadyTimeSource final : public TimeSource {
 public:
  std::chrono::nanoseconds Now() const override {
    return std::chrono::steady_clock::now().time_since_epoch();
  }
};

// A virtual clock: it moves only when told to. Safe to read from any thread.
class ManualTimeSource final : public TimeSource {
 public:
  std::chrono::nanoseconds Now() const override { return std::chrono::nanoseconds(now_.load()); }
  void Advance(std::chrono::nanoseconds by) { now_.fetch_add(by.count()); }

 private:
  std::atomic<std::int64_t> now_{0};
};

// The clock every player of every room shares: whole milliseconds since the relay
// started. One clock for the whole relay is trivially one clock per room.
class RelayClock {
 public:
  explicit RelayClock(std::shared_ptr<const TimeSource> source);

  std::int64_t NowMillis() const;
  static double ToSeconds(std::int64_t millis) { return static_cast<double>(millis) / 1000.0; }

 private:
  std::shared_ptr<const TimeSource> source_;
  std::chrono::nanoseconds epoch_;
};

}  // namespace dustup::services::relay
