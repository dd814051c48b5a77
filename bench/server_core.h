#pragma once

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

namespace dustup::bench {

// The one core the measured server runs on (DUSTUP_BENCH_SERVER_CPU, default 0).
inline int ServerCpu() {
  const char* chosen = std::getenv("DUSTUP_BENCH_SERVER_CPU");
  return chosen != nullptr ? std::atoi(chosen) : 0;
}

// Threads made while this is in force inherit the server's one core.
class PinnedToServerCore {
 public:
  PinnedToServerCore() {
    pthread_getaffinity_np(pthread_self(), sizeof before_, &before_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(ServerCpu(), &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
  }
  ~PinnedToServerCore() { pthread_setaffinity_np(pthread_self(), sizeof before_, &before_); }
  PinnedToServerCore(const PinnedToServerCore&) = delete;
  PinnedToServerCore& operator=(const PinnedToServerCore&) = delete;

 private:
  cpu_set_t before_{};
};

// Keeps a client thread off the server's core, so the figures are the server core's.
inline void AvoidServerCore() {
  cpu_set_t others;
  CPU_ZERO(&others);
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  for (int cpu = 0; cpu < cpus; ++cpu) {
    if (cpu != ServerCpu()) CPU_SET(cpu, &others);
  }
  if (CPU_COUNT(&others) > 0) pthread_setaffinity_np(pthread_self(), sizeof others, &others);
}

}  // namespace dustup::bench
