#pragma once

#include <chrono>
#include <cstdint>

namespace dustup::services::backend {

using TimePoint = std::chrono::system_clock::time_point;

// Wall-clock source of the backend. Expirations and session lifetimes read it, so tests
// hand in a clock they move by hand instead of sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
};

class SystemClock final : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

// The store keeps times as milliseconds since the Unix epoch.
inline std::int64_t ToUnixMillis(TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

inline TimePoint FromUnixMillis(std::int64_t ms) {
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::milliseconds(ms)));
}

}  // namespace dustup::services::backend
