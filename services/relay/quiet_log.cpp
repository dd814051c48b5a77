#include "services/relay/quiet_log.h"

#include <utility>

namespace dustup::services::relay {
namespace {

// Per thread, and only for the length of one call into the core: no state outlives it.
thread_local bool quiet_now = false;

}  // namespace

QuietScope::QuietScope(bool quiet) : previous_(quiet_now) { quiet_now = quiet; }

QuietScope::~QuietScope() { quiet_now = previous_; }

bool QuietScope::Active() { return quiet_now; }

LogSink QuietWhenAsked(LogSink inner) {
  return [inner = std::move(inner)](const std::string& line) {
    if (!quiet_now && inner) inner(line);
  };
}

}  // namespace dustup::services::relay
