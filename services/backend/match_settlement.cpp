#include "services/backend/match_settlement.h"

#include <exception>
#include <vector>

namespace dustup::services::backend {
namespace {

// How often the worker looks for a prize that has come due.
constexpr std::chrono::milliseconds kTurn{250};

}  // namespace

MatchSettlement::MatchSettlement(std::shared_ptr<const Clock> clock, std::chrono::milliseconds grace,
                                 Steps steps)
    : clock_(std::move(clock)), grace_(grace), steps_(std::move(steps)), worker_([this] { Loop(); }) {}

MatchSettlement::~MatchSettlement() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void MatchSettlement::SetGrace(std::chrono::milliseconds grace) {
  std::lock_guard<std::mutex> lock(mutex_);
  grace_ = grace;
}

void MatchSettlement::Decided(const TrackedMatch& match) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back({match, match.decided_at.value_or(clock_->Now()) + grace_, false});
  }
  wake_.notify_all();
}

void MatchSettlement::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, kTurn);
    if (stopping_) break;
    lock.unlock();
    Run(false);
    lock.lock();
  }
}

void MatchSettlement::RunDue() { Run(false); }
void MatchSettlement::PayAll() { Run(true); }

void MatchSettlement::Run(bool every_payment) {
  std::lock_guard<std::mutex> running(running_);
  std::vector<Pending> work;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work.assign(pending_.begin(), pending_.end());
    pending_.clear();
  }
  const TimePoint now = clock_->Now();
  std::vector<Pending> later;
  for (Pending& item : work) {
    // A step that fails (the store refused) is logged by the step; the match is not lost
    // from memory for it, and the next pass tries its payment again.
    try {
      if (!item.counted && steps_.count) steps_.count(item.match);
      item.counted = true;
      if (!every_payment && now < item.due) {
        later.push_back(item);
        continue;
      }
      if (steps_.pay) steps_.pay(item.match);
    } catch (const std::exception&) {
      later.push_back(item);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.insert(pending_.begin(), later.begin(), later.end());
}

}  // namespace dustup::services::backend
