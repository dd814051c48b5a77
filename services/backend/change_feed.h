#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "services/backend/backend_options.h"

namespace dustup::services::backend {

class Statistics;
class Store;
class FeedListener;

// Keeps this server's boards in step with the writes of every other server (and of the
// admin tool) on the same store, by following the store's log of board changes
// (BoardChanges) from the last change applied. On PostgreSQL a connection of its own
// listens for the commits that carry changes; it polls as well, so a lost notification
// or connection costs at most one poll interval. On SQLite it polls: one indexed read
// when nothing changed. This server's own changes are on the boards already and are
// applied again harmlessly, each change being ignored where a newer one was applied.
//
// A hole in the numbers is waited for (the change may belong to a transaction not yet
// visible), then given up on by rebuilding the boards from the store; so is a log that
// was pruned past the last change applied. Nothing here throws: a store or a connection
// that fails is a log line and a retry.
class ChangeFeed {
 public:
  struct Options {
    // A PostgreSQL URL to listen on; empty to poll only.
    std::string listen_url;
    std::chrono::milliseconds poll{1000};
    // How long a hole may stay open before the boards are rebuilt.
    std::chrono::milliseconds hole_patience{5000};
    // Changes read at a time.
    int batch = 2000;
    LogSink log;
  };

  ChangeFeed(Store& store, Statistics& statistics, Options options);
  ~ChangeFeed();
  ChangeFeed(const ChangeFeed&) = delete;
  ChangeFeed& operator=(const ChangeFeed&) = delete;

  // Follows the log on a thread of its own until Stop.
  void Start();
  void Stop();

  // Applies what the log holds now. False when the store could not be read.
  bool CatchUp();

  struct Counters {
    std::uint64_t rebuilds = 0;     // because of a pruned log or a hole given up on
    std::uint64_t connections = 0;  // listening connections opened
    std::uint64_t notifications = 0;
  };
  Counters Count() const;

 private:
  struct Batch;

  void Run();
  bool CatchUpOnce(bool* more);
  bool Read(Batch& batch);
  void Decide(const Batch& batch, bool* more);
  void RebuildBecause(const std::string& why);
  void Wait();
  void Listen();
  void DropListener(const std::string& why);

  Store& store_;
  Statistics& statistics_;
  Options options_;

  std::mutex catch_up_mutex_;
  // Guarded by catch_up_mutex_: when the hole at the front of the log was first seen.
  std::optional<std::chrono::steady_clock::time_point> hole_since_;
  std::int64_t hole_at_ = 0;

  std::atomic<std::uint64_t> rebuilds_{0};
  std::atomic<std::uint64_t> connections_{0};
  std::atomic<std::uint64_t> notifications_{0};

  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int wake_[2] = {-1, -1};  // a pipe: Stop writes, the waiting thread wakes

  // The following thread's own.
  std::unique_ptr<FeedListener> listener_;
  bool listener_lost_ = false;
  std::chrono::steady_clock::time_point next_connect_{};
};

}  // namespace dustup::services::backend
