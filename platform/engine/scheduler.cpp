/*
 * Holds calls by method name in a list and runs those whose time has come. Cancelling only marks
 * an entry; RunDue skips marked entries and sweeps them out at its end, so a called method may
 * cancel or schedule others while a pass is under way.
 */
#include "platform/engine/scheduler.h"

#include <algorithm>

#include "platform/engine/component.h"

namespace dustup::engine {

void Scheduler::Schedule(Component& target, std::string_view method, double due, float period) {
  calls_.push_back(Call{target.RefTo<Component>(), &target, std::string(method), due, period,
                        next_seq_++, false});
}

void Scheduler::Cancel(const Component& target) {
  for (auto& c : calls_) {
    if (c.key == &target) c.cancelled = true;
  }
}

void Scheduler::Cancel(const Component& target, std::string_view method) {
  for (auto& c : calls_) {
    if (c.key == &target && c.method == method) c.cancelled = true;
  }
}

bool Scheduler::IsScheduled(const Component& target, std::string_view method) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
    return !c.cancelled && c.key == &target && c.method == method;
  });
}

std::size_t Scheduler::Pending() const {
  return static_cast<std::size_t>(std::count_if(
      calls_.begin(), calls_.end(), [](const Call& c) { return !c.cancelled && c.target; }));
}

void Scheduler::RunDue(double now) {
  // Pick the due calls first: what they schedule waits for a later pass.
  std::vector<std::pair<double, std::uint64_t>> due;
  for (const auto& c : calls_) {
    if (!c.cancelled && c.due <= now) due.emplace_back(c.due, c.seq);
  }
  std::sort(due.begin(), due.end());
  for (const auto& [when, seq] : due) {
    // Found again by sequence number, since an earlier call in this pass may have grown the list
    // and moved its entries.
    auto it = std::find_if(calls_.begin(), calls_.end(), [s = seq](const Call& c) { return c.seq == s; });
    if (it == calls_.end() || it->cancelled) continue;
    Component* target = it->target.get();
    if (!target) {
      it->cancelled = true;
      continue;
    }
    const std::string method = it->method;
    if (it->period > 0.0f) {
      // Counted from the old due time, so lateness does not add up. With period 1, due 2 and now 5
      // it runs once, becomes due at 3 and runs again in the next pass.
      it->due += static_cast<double>(it->period);
    } else {
      // Marked before the call, so this entry no longer counts in IsScheduled while the method
      // runs, and the method may schedule itself anew.
      it->cancelled = true;
    }
    // The call may schedule or cancel others (growing calls_), so `it` is dead here.
    target->CallMethod(method);
  }
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(),
                              [](const Call& c) { return c.cancelled || !c.target; }),
               calls_.end());
}

}  // namespace dustup::engine
