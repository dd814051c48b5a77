/*
 * Runs posted jobs on a fixed set of threads that share one queue under one mutex. Stop lets them
 * empty the queue, then joins them.
 */
#include "services/backend/http/http_worker_pool.h"

namespace dustup::services::backend::http {

HttpWorkerPool::HttpWorkerPool(int threads) {
  for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) threads_.emplace_back([this] { Work(); });
}

HttpWorkerPool::~HttpWorkerPool() { Stop(); }

void HttpWorkerPool::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void HttpWorkerPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void HttpWorkerPool::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // The wait ends with an empty queue only when stopping_ is set, so queued jobs still run
      // before the threads leave.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so a slow job holds up neither Post nor the other threads.
    job();
  }
}

}  // namespace dustup::services::backend::http
