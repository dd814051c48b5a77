/*
 * Keeps notifications waiting with an absolute due time and hands out those that have come due,
 * sorted by time.
 */
#include "platform/push/local_notifications.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace dustup::platform {

void LocalNotifications::Schedule(double now, double afterSeconds, std::string body) {
  // The isfinite test also catches NaN, which would otherwise spoil the sort's ordering.
  const double after = std::isfinite(afterSeconds) && afterSeconds > 0 ? afterSeconds : 0.0;
  waiting_.push_back({now + after, scheduled_++, std::move(body)});
}

std::vector<std::string> LocalNotifications::TakeDue(double now) {
  std::vector<Scheduled> due;
  auto later = std::stable_partition(waiting_.begin(), waiting_.end(),
                                     [now](const Scheduled& w) { return w.due > now; });
  std::move(later, waiting_.end(), std::back_inserter(due));
  waiting_.erase(later, waiting_.end());
  // Equal times fall back to scheduling order: two due at 5 come out as they were scheduled.
  std::sort(due.begin(), due.end(), [](const Scheduled& a, const Scheduled& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  std::vector<std::string> bodies;
  bodies.reserve(due.size());
  for (auto& w : due) bodies.push_back(std::move(w.body));
  return bodies;
}

}  // namespace dustup::platform
