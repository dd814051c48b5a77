#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// A child process a test may stop or kill at any moment with any signal: its output goes
// to a file the test reads while it runs, so it can wait for a phase of the match and
// strike exactly there. The one way tests and benchmarks start the built executables.
namespace dustup::testing {

class FaultProcess {
 public:
  using Clock = std::chrono::steady_clock;

  FaultProcess(const std::vector<std::string>& argv, std::filesystem::path output) : output_(std::move(output)) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~FaultProcess() {
    Kill(SIGKILL);
    Reap();
  }
  FaultProcess(const FaultProcess&) = delete;
  FaultProcess& operator=(const FaultProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Asks the process to end (SIGTERM), as an operator's stop would.
  void Stop() { Kill(SIGTERM); }
  // Sends `signal` unless the process has already been reaped.
  void Kill(int signal) {
    if (pid_ > 0 && !exit_) kill(pid_, signal);
  }
  // Kills with SIGKILL and waits for the end: the process had no chance to tidy up.
  void KillHard() {
    Kill(SIGKILL);
    Reap();
  }

  // The exit code when the process ends before `deadline`; -1 when a signal ended it.
  std::optional<int> WaitUntil(Clock::time_point deadline) {
    while (!exit_ && pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      if (Clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exit_;
  }

  std::string Output() const {
    std::ifstream in(output_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool OutputHas(const std::string& text, Clock::time_point deadline) const {
    while (true) {
      if (Output().find(text) != std::string::npos) return true;
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  void Reap() {
    if (pid_ <= 0 || exit_) return;
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path output_;
  pid_t pid_ = -1;
  std::optional<int> exit_;
};

// Runs a command to its end with its output thrown away; its exit code, -1 when it could
// not start.
inline int RunQuietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dustup::testing
