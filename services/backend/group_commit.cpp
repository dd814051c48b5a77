#include "services/backend/group_commit.h"

#include <algorithm>

namespace dustup::services::backend {

GroupCommit::GroupCommit(Flush flush) : flush_(std::move(flush)) {}

void GroupCommit::Committed(std::uint64_t batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    committed_through_ = std::max(committed_through_, batch);
  }
  // The writer that closed the batch may be one that failed or only read, and will not
  // wait: one of the members waiting has to lead the flush.
  changed_.notify_all();
}

void GroupCommit::Failed(std::uint64_t batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_.insert(batch);
  }
  changed_.notify_all();
}

bool GroupCommit::Settled(std::uint64_t batch) const {
  return failed_.count(batch) != 0 || durable_through_ >= batch;
}

// One flush covers every batch committed before it started; batches committed while it
// runs wait for the next one, led by whichever of their writers wakes first.
void GroupCommit::Lead(std::unique_lock<std::mutex>& lock) {
  flushing_ = true;
  const std::uint64_t target = committed_through_;
  const std::uint64_t from = durable_through_;
  lock.unlock();
  const bool flushed = flush_();
  lock.lock();
  ++flushes_;
  if (!flushed) {
    // The disk may have kept some of it or none: none of these writes is acknowledged.
    for (std::uint64_t batch = from + 1; batch <= target; ++batch) failed_.insert(batch);
  }
  durable_through_ = std::max(durable_through_, target);
  flushing_ = false;
  changed_.notify_all();
}

bool GroupCommit::WaitDurable(std::uint64_t batch) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!Settled(batch)) {
    if (!flushing_ && committed_through_ >= batch) {
      Lead(lock);
    } else {
      ++sleeping_;
      changed_.wait(lock);
      --sleeping_;
    }
  }
  return failed_.count(batch) == 0;
}

std::uint64_t GroupCommit::Flushes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flushes_;
}

int GroupCommit::Sleeping() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sleeping_;
}

}  // namespace dustup::services::backend
