#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

namespace dustup::services::backend {

// Makes many commits durable with one flush. Writers hand in the number of the batch
// they committed in, in increasing order; whoever waits first while no flush runs does
// the flush for everyone committed so far, and the others wait for it. A batch is either
// durable or failed, never silently neither.
class GroupCommit {
 public:
  // Flushes everything written so far to stable storage; false when the disk refused.
  using Flush = std::function<bool()>;
  explicit GroupCommit(Flush flush);

  // The batch reached the store's file (not yet stable storage).
  void Committed(std::uint64_t batch);
  // The batch will never be durable: its commit failed or it was rolled back.
  void Failed(std::uint64_t batch);
  // Returns once the batch is durable (true) or known to have failed (false).
  bool WaitDurable(std::uint64_t batch);

  std::uint64_t Flushes() const;
  // Writers asleep in WaitDurable.
  int Sleeping() const;

 private:
  bool Settled(std::uint64_t batch) const;
  void Lead(std::unique_lock<std::mutex>& lock);

  Flush flush_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t committed_through_ = 0;
  std::uint64_t durable_through_ = 0;
  std::set<std::uint64_t> failed_;
  bool flushing_ = false;
  int sleeping_ = 0;
  std::uint64_t flushes_ = 0;
};

}  // namespace dustup::services::backend
