/*
 * Measures time as whole milliseconds elapsed since the clock was built.
 */
#include "services/relay/relay_clock.h"

namespace dustup::services::relay {

// A null source falls back to the steady clock; source_ must stay declared before epoch_, which
// reads it.
RelayClock::RelayClock(std::shared_ptr<const TimeSource> source)
    : source_(source ? std::move(source) : std::make_shared<SteadyTimeSource>()),
      epoch_(source_->Now()) {}

std::int64_t RelayClock::NowMillis() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(source_->Now() - epoch_).count();
}

}  // namespace dustup::services::relay
