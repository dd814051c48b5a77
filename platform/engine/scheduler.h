#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ref.h"

namespace dustup::engine {

class Component;

// Calls scheduled by method name on a component: once after a delay, or repeating at a
// fixed period. Due calls run in order of their due time, ties in the order they were
// scheduled; a call whose component is gone is dropped.
class Scheduler {
 public:
  void Schedule(Component& target, std::string_view method, double due, float period);
  void Cancel(const Component& target);
  void Cancel(const Component& target, std::string_view method);
  bool IsScheduled(const Component& target, std::string_view method) const;

  // Runs every call due at `now`. A repeating call runs at most once per frame and is
  // then due again one period after its previous due time.
  void RunDue(double now);
  // Calls still to run; cancelled ones and those of destroyed components do not count.
  std::size_t Pending() const;

 private:
  struct Call {
    Ref<Component> target;
    const Component* key = nullptr;  // identity for cancelling, valid while target lives
    std::string method;
    double due = 0.0;
    float period = -1.0f;  // negative: one shot
    std::uint64_t seq = 0;
    bool cancelled = false;
  };

  std::vector<Call> calls_;
  std::uint64_t next_seq_ = 0;
};

}  // namespace dustup::engine
