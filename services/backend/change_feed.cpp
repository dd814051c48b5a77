/*
 * Keeps the in-memory boards level with the store's change log from a background thread. Each
 * round of Run opens a listener if one is due, catches up and then sleeps in Wait until something
 * calls for another round. Catching up reads a batch after the last applied change, and Decide
 * applies it, waits on a gap or rebuilds. Failures become log lines and a later retry. CatchUp may
 * also be called from outside the thread, so a mutex covers the reading and the gap state.
 */
#include "services/backend/change_feed.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "services/backend/board_changes.h"
#include "services/backend/feed_listener.h"
#include "services/backend/statistics.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Between attempts to listen again after the connection was lost.
constexpr std::chrono::milliseconds kReconnectDelay{500};

void Note(const LogSink& log, const std::string& line) {
  if (!log) return;
  try {
    log(line);
  } catch (...) {
    // A log that fails must not stop the boards from following the store.
  }
}

}  // namespace

struct ChangeFeed::Batch {
  std::int64_t from = 0;  // the last change applied before this read
  std::vector<BoardChange> changes;
  std::int64_t pruned_through = 0;  // read only when the log does not start at from + 1
};

ChangeFeed::ChangeFeed(Store& store, Statistics& statistics, Options options)
    : store_(store), statistics_(statistics), options_(std::move(options)) {
  // With a batch of 0, an empty read would count as a full batch in Decide and CatchUp would loop
  // forever.
  options_.batch = std::max(options_.batch, 1);
  options_.poll = std::max(options_.poll, std::chrono::milliseconds(1));
}

ChangeFeed::~ChangeFeed() { Stop(); }

void ChangeFeed::Start() {
  if (thread_.joinable()) return;
  // Non-blocking, so that draining the pipe in Wait ends when it is empty and the write in Stop
  // cannot hang.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    Note(options_.log, "backend: the board feed cannot start (no pipe); boards follow this server only");
    return;
  }
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void ChangeFeed::Stop() {
  if (thread_.joinable()) {
    // Set before the byte is written, so the thread finds the flag raised when the byte wakes it.
    stopping_ = true;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] ssize_t written = ::write(wake_[1], &byte, 1);
    thread_.join();
  }
  // Only after the join: until then the thread may still be using the listener and polling the
  // pipe.
  listener_.reset();
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    // Marks the end as closed, so a second Stop, such as the destructor's, does not close it
    // again.
    fd = -1;
  }
}

ChangeFeed::Counters ChangeFeed::Count() const {
  // The counters are loaded one by one, so they may not belong to the same instant.
  return {rebuilds_.load(), connections_.load(), notifications_.load()};
}

bool ChangeFeed::CatchUp() {
  std::lock_guard<std::mutex> lock(catch_up_mutex_);
  bool more = true;
  while (more) {
    if (!CatchUpOnce(&more)) return false;
  }
  return true;
}

bool ChangeFeed::CatchUpOnce(bool* more) {
  *more = false;
  Batch batch;
  if (!Read(batch)) return false;
  // Read handles its own errors; this catches what applying or rebuilding throws.
  try {
    Decide(batch, more);
    return true;
  } catch (const std::exception& error) {
    Note(options_.log, std::string("backend: the board feed could not rebuild the boards: ") +
                           error.what());
    return false;
  }
}

bool ChangeFeed::Read(Batch& batch) {
  try {
    batch.from = statistics_.AppliedThrough();
    Store::Transaction transaction(store_, Store::Mode::Read);
    batch.changes = BoardChanges::ReadAfter(store_, batch.from, options_.batch);
    if (!batch.changes.empty() && batch.changes.front().seq != batch.from + 1) {
      batch.pruned_through = BoardChanges::PrunedThrough(store_);
    }
    return true;
  } catch (const std::exception& error) {
    Note(options_.log, std::string("backend: the board feed cannot read the store: ") + error.what());
    return false;
  }
}

// Applies the changes that follow the last one applied without a hole; what comes after
// a hole waits until the hole fills, for as long as the patience allows.
void ChangeFeed::Decide(const Batch& batch, bool* more) {
  // The next changes needed are gone from the log. With 10 applied and 50 pruned through, 11 to 50
  // can no longer be read. When Read found no gap, the mark is still 0 and this does not hold.
  if (batch.from < batch.pruned_through) {
    RebuildBecause("this server fell behind the kept changes");
    return;
  }
  std::vector<BoardChange> run;
  std::int64_t expected = batch.from + 1;
  // With 10 applied and 11, 12, 14 read, the run is 11 and 12, and expected stops at 13, the
  // missing number.
  for (const BoardChange& change : batch.changes) {
    if (change.seq != expected) break;
    run.push_back(change);
    ++expected;
  }
  statistics_.Apply(run);
  const bool holed = run.size() < batch.changes.size();
  if (!holed) {
    hole_since_.reset();
    *more = static_cast<int>(batch.changes.size()) == options_.batch;
    return;
  }
  const auto now = SteadyClock::now();
  // A gap seen for the first time, or at another number than before, starts its own wait.
  if (!hole_since_ || hole_at_ != expected) {
    hole_since_ = now;
    hole_at_ = expected;
    return;
  }
  if (now - *hole_since_ >= options_.hole_patience) {
    // Cleared before the rebuild, so if that throws, the gap is timed afresh before the next
    // attempt.
    hole_since_.reset();
    RebuildBecause("change " + std::to_string(expected) + " never appeared");
  }
}

void ChangeFeed::RebuildBecause(const std::string& why) {
  Note(options_.log, "backend: rebuilding the boards from the store: " + why);
  statistics_.Rebuild();
  // Reached only when the rebuild did not throw, so failed attempts are not counted.
  ++rebuilds_;
}

void ChangeFeed::Run() {
  while (!stopping_) {
    try {
      // Listening comes before catching up, so a commit made while connecting is picked up by the
      // read that follows instead of waiting for the next poll.
      if (!options_.listen_url.empty() && !listener_ && SteadyClock::now() >= next_connect_) {
        Listen();
      }
      CatchUp();
      Wait();
    } catch (const std::exception& error) {
      // Out of memory, say: try again shortly.
      Note(options_.log, std::string("backend: the board feed failed: ") + error.what());
      // Stop cannot interrupt this sleep, so the one-second cap limits how long it may have to
      // wait here.
      std::this_thread::sleep_for(std::min(options_.poll, std::chrono::milliseconds(1000)));
    }
  }
}

void ChangeFeed::Listen() {
  try {
    listener_ = std::make_unique<FeedListener>(options_.listen_url, BoardChanges::kChannel);
    ++connections_;
    if (listener_lost_) Note(options_.log, "backend: the board feed listens to the store again");
    listener_lost_ = false;
  } catch (const std::exception& error) {
    listener_.reset();
    next_connect_ = SteadyClock::now() + kReconnectDelay;
    // Logged for the first failure only; repeated attempts stay quiet until a connection succeeds.
    if (!listener_lost_) {
      Note(options_.log, std::string("backend: the board feed cannot listen to the store (") +
                             error.what() + "); polling, and trying again");
    }
    listener_lost_ = true;
  }
}

void ChangeFeed::DropListener(const std::string& why) {
  listener_.reset();
  listener_lost_ = true;
  next_connect_ = SteadyClock::now() + kReconnectDelay;
  Note(options_.log, "backend: the board feed lost its connection to the store (" + why +
                         "); polling, and trying again");
}

// Until the next poll is due, a notification for this store arrives, the listener is
// lost (then at most until the next attempt to listen), or Stop is called.
void ChangeFeed::Wait() {
  // Fixed once, outside the loop, so wake-ups that bring no notification cannot push the poll
  // back.
  const auto due = SteadyClock::now() + options_.poll;
  while (!stopping_) {
    auto until = due;
    if (!options_.listen_url.empty() && !listener_) until = std::min(until, next_connect_);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now());
    if (left.count() <= 0) return;
    // poll ignores a negative descriptor, so the second slot is idle while there is no listener.
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {-1, POLLIN, 0}};
    if (listener_) fds[1].fd = listener_->Socket();
    // The cap keeps a long poll interval within an int; the loop goes on waiting if time is left.
    const int ready = ::poll(fds, 2, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
    // A timeout or an interrupted call goes round again, where the time left is worked out anew.
    if (ready <= 0) continue;
    if (fds[0].revents != 0) {
      char drained[64];
      while (::read(wake_[0], drained, sizeof drained) > 0) {
      }
      return;
    }
    if (fds[1].revents == 0) continue;
    if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      DropListener("the server closed it");
      return;
    }
    try {
      const std::uint64_t heard = listener_->Drain();
      notifications_ += heard;
      // Socket traffic without a notification is no reason to read the store, so the wait
      // continues.
      if (heard > 0) return;
    } catch (const std::exception& error) {
      DropListener(error.what());
      return;
    }
  }
}

}  // namespace dustup::services::backend
