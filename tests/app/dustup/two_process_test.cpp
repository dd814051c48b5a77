#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "services/backend/backend_core.h"

extern char** environ;

namespace dustup::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A UDP port on loopback that nothing holds right now.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    socklen_t length = sizeof(address);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// A child process with its output in a file; killed if the test lets go of it early.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const fs::path& output) : output_(output) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }

  // The exit code, when the process ends before `deadline`.
  std::optional<int> WaitUntil(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }
  void Stop() {
    if (pid_ > 0 && !exited_) kill(pid_, SIGTERM);
  }
  std::string Output() const {
    std::ifstream in(output_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool OutputHas(const std::string& text, Clock::time_point deadline) const {
    while (Clock::now() < deadline) {
      if (Output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  fs::path output_;
  pid_t pid_ = -1;
  bool exited_ = false;
};

std::map<std::string, std::int32_t> Statistics(services::backend::BackendCore& core, const std::string& device) {
  std::map<std::string, std::int32_t> out;
  auto login = core.LoginWithDevice({device, false});
  if (!login.ok()) return out;
  auto stats = core.GetStatistics(login->session_ticket, {"Kills", "Deaths"});
  if (stats.ok()) {
    for (const auto& s : *stats) out[s.name] = s.value;
  }
  return out;
}

TEST(TwoProcesses, TwoPhonesDuelThroughTheServerAndBothRecordsShowTheResult) {
  const fs::path bin = DUSTUP_BINARY_DIR;
  const fs::path dir = fs::temp_directory_path() / ("dustup-two-process-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string db = (dir / "backend.sqlite3").string();
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  const auto deadline = Clock::now() + std::chrono::seconds(150);
  {
    Child server({(bin / "app" / "dustup-server").string(), "--port", std::to_string(port), "--db", db},
                 dir / "server.txt");
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.OutputHas("relay listening", Clock::now() + std::chrono::seconds(20))) << server.Output();
    // The second phone searches a few seconds later, so that it finds the first one's room.
    auto phone = [&](const std::string& device, const std::string& searchAfter) {
      return std::make_unique<Child>(
          std::vector<std::string>{(bin / "app" / "dustup").string(), "duel", "--online", "--server",
                                   "127.0.0.1:" + std::to_string(port), "--db", db, "--device", device,
                                   "--search-after", searchAfter, "--max-seconds", "120"},
          dir / (device + ".txt"));
    };
    auto a = phone("two-process-a", "0");
    auto b = phone("two-process-b", "3");
    const auto codeA = a->WaitUntil(deadline);
    const auto codeB = b->WaitUntil(deadline);
    EXPECT_EQ(codeA, std::optional<int>(0)) << a->Output();
    EXPECT_EQ(codeB, std::optional<int>(0)) << b->Output();
    EXPECT_NE(a->Output().find("against the other phone, back at the menu"), std::string::npos);
    EXPECT_NE(b->Output().find("against the other phone, back at the menu"), std::string::npos);
    server.Stop();
    EXPECT_TRUE(server.WaitUntil(Clock::now() + std::chrono::seconds(10)).has_value());
  }
  services::backend::BackendOptions options;
  options.database_path = db;
  options.log = [](const std::string&) {};
  auto opened = services::backend::BackendCore::Open(std::move(options));
  ASSERT_TRUE(opened.ok());
  const auto statsA = Statistics(**opened, "two-process-a");
  const auto statsB = Statistics(**opened, "two-process-b");
  auto value = [](const std::map<std::string, std::int32_t>& s, const std::string& name) {
    auto it = s.find(name);
    return it == s.end() ? 0 : it->second;
  };
  // One of them won the duel (a kill) and the other lost it (a death).
  EXPECT_EQ(value(statsA, "Kills") + value(statsB, "Kills"), 1);
  EXPECT_EQ(value(statsA, "Deaths") + value(statsB, "Deaths"), 1);
  EXPECT_EQ(value(statsA, "Kills"), value(statsB, "Deaths"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dustup::testing
