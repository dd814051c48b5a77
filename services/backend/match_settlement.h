#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "services/backend/clock.h"
#include "services/backend/match_results.h"

namespace dustup::services::backend {

// What the server does itself once the relay's referee has decided a match: it counts
// the match's statistics at once, and pays the winner's prize a while later if no phone
// has claimed it by then. Runs on a thread of its own, so the relay, which tells of the
// decision while it holds a room's lock, never waits for the store.
class MatchSettlement {
 public:
  struct Steps {
    std::function<void(const TrackedMatch&)> count;  // the statistics of a decided match
    std::function<void(const TrackedMatch&)> pay;    // its prize, unless paid already
  };

  MatchSettlement(std::shared_ptr<const Clock> clock, std::chrono::milliseconds grace, Steps steps);
  ~MatchSettlement();
  MatchSettlement(const MatchSettlement&) = delete;
  MatchSettlement& operator=(const MatchSettlement&) = delete;

  // How long a decided match waits for its winner's own claim before the server pays.
  void SetGrace(std::chrono::milliseconds grace);
  // From any thread, with any lock held: returns at once.
  void Decided(const TrackedMatch& match);
  // Runs, on the caller's thread, every step that is due now; the worker does the same
  // every little while.
  void RunDue();
  // Pays every prize still waiting, whatever its time.
  void PayAll();

 private:
  struct Pending {
    TrackedMatch match;
    TimePoint due;
    bool counted = false;
  };

  void Loop();
  void Run(bool every_payment);

  std::shared_ptr<const Clock> clock_;
  std::chrono::milliseconds grace_;
  Steps steps_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending> pending_;
  bool stopping_ = false;
  std::mutex running_;  // one settling pass at a time
  std::thread worker_;
};

}  // namespace dustup::services::backend
