#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "tests/support/fault_process.h"
#include "tests/support/free_port.h"

// A real dustup-server process for the hostile-client figures: its own store in a fresh
// folder, its output in a file (the log lines are counted), and its memory read from the
// kernel's account of the process.
namespace dustup::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A field of /proc/PID/status in MiB (VmRSS, VmHWM); 0 when the process is gone.
inline double StatusMebibytes(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    std::istringstream value(line.substr(field.size() + 1));
    double kib = 0;
    value >> kib;
    return kib / 1024.0;
  }
  return 0;
}

class ServerProcess {
 public:
  explicit ServerProcess(const std::string& name)
      : name_(name), dir_(fs::temp_directory_path() / ("dustup-hostile-" + name + "-" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    output_ = dir_ / "server.txt";
    // A port found free can be taken before the server binds it: try a few.
    for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
      port_ = testing::FreeLoopbackPort();
      if (port_ > 0) Spawn();
    }
  }
  ~ServerProcess() {
    Stop();
    std::error_code ignored;
    // DUSTUP_HOSTILE_LOGS=FOLDER keeps each case's server output there, to see what the
    // server said about an attack.
    if (const char* keep = std::getenv("DUSTUP_HOSTILE_LOGS"); keep != nullptr && *keep != '\0') {
      fs::create_directories(keep, ignored);
      fs::copy_file(output_, fs::path(keep) / (name_ + ".txt"), fs::copy_options::overwrite_existing, ignored);
    }
    fs::remove_all(dir_, ignored);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool ready() const { return ready_; }
  std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  double ResidentMebibytes() const { return StatusMebibytes(pid(), "VmRSS"); }
  double PeakResidentMebibytes() const { return StatusMebibytes(pid(), "VmHWM"); }

  std::string Output() const {
    std::ifstream in(output_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::size_t LogLines() const {
    const std::string text = Output();
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }

  void Stop() {
    if (!process_) return;
    process_->Stop();
    if (!process_->WaitUntil(Clock::now() + std::chrono::seconds(5))) process_->KillHard();
    process_.reset();
  }

 private:
  void Spawn() {
    std::vector<std::string> command{ServerBinary(), "--port", std::to_string(port_), "--db",
                                     (dir_ / "store.sqlite3").string()};
    // The hostile links speak the relay's JSON in clear: what they measure is the door and
    // the budgets, which sealing leaves as they are. Another build may be older than the
    // switch, and speaks in clear anyway.
    if (!OtherBuild()) command.push_back("--no-sealing");
    process_ = std::make_unique<testing::FaultProcess>(command, output_);
    if (!process_->started()) return;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      if (Output().find("relay listening") != std::string::npos) {
        ready_ = true;
        return;
      }
      if (process_->WaitUntil(Clock::now())) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
  }

  // DUSTUP_HOSTILE_SERVER=PATH runs another build's server (the figures "before" a change).
  static const char* OtherBuild() {
    const char* other = std::getenv("DUSTUP_HOSTILE_SERVER");
    return other != nullptr && *other != '\0' ? other : nullptr;
  }
  static std::string ServerBinary() {
    if (const char* other = OtherBuild()) return other;
    return (fs::path(DUSTUP_BINARY_DIR) / "app" / "dustup-server").string();
  }

  std::string name_;
  fs::path dir_;
  fs::path output_;
  int port_ = 0;
  std::unique_ptr<testing::FaultProcess> process_;
  bool ready_ = false;
};

// The server's resident memory sampled every few milliseconds while an attack runs: the
// peak of one case, which the process's lifetime high-water mark would mix with setup.
class MemorySampler {
 public:
  explicit MemorySampler(pid_t pid) : pid_(pid), thread_([this] { Run(); }) {}
  ~MemorySampler() { Stop(); }
  MemorySampler(const MemorySampler&) = delete;
  MemorySampler& operator=(const MemorySampler&) = delete;

  double Stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return peak_;
  }

 private:
  void Run() {
    while (!stop_) {
      peak_ = std::max(peak_, StatusMebibytes(pid_, "VmRSS"));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  pid_t pid_;
  std::atomic<bool> stop_{false};
  double peak_ = 0;
  std::thread thread_;
};

}  // namespace dustup::bench
