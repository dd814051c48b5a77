#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dustup::services::backend::http {

// The threads that run request handlers, which may block (a write waits for its batch to
// reach the disk). The event loop hands them work and never waits for them.
class HttpWorkerPool {
 public:
  explicit HttpWorkerPool(int threads);
  ~HttpWorkerPool();
  HttpWorkerPool(const HttpWorkerPool&) = delete;
  HttpWorkerPool& operator=(const HttpWorkerPool&) = delete;

  void Post(std::function<void()> job);
  // Runs what is queued, then joins the threads.
  void Stop();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace dustup::services::backend::http
