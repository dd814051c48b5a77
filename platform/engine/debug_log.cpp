/*
 * Passes each line to the sink, then stores it if lines are kept; searches match whole lines, not
 * parts of them.
 */
#include "platform/engine/debug_log.h"

#include <algorithm>

namespace dustup::engine {

void DebugLog::Log(std::string line) {
  if (sink_) sink_(line);
  if (keep_) lines_.push_back(std::move(line));
}

bool DebugLog::Contains(const std::string& line) const {
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

std::size_t DebugLog::Count(const std::string& line) const {
  return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace dustup::engine
