#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <map>
#include <memory>

#include "platform/backend_client/http_backend_client.h"
#include "platform/engine/inbox.h"
#include "tests/support/fault_process.h"
#include "tests/support/free_port.h"

// Running the built executables from a test: a child process with its output in a file,
// a port nothing holds, and a player's record read back through the server's HTTP API
// with the phone's own client.
namespace dustup::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using Child = FaultProcess;

// A data folder in which the phone named `device` keeps the id `device` itself, so that a
// test reads the account back by that name. The phone finds its id there as every phone
// does; only the test chose it.
inline std::string PhoneData(const std::string& device) {
  const fs::path data = fs::temp_directory_path() / ("dustup-phones-" + std::to_string(getpid()));
  const fs::path folder = data / "devices" / device;
  fs::create_directories(folder);
  std::ofstream(folder / "device_id") << device;
  return data.string();
}

inline fs::path BinaryDir() { return DUSTUP_BINARY_DIR; }

// A fresh folder for one test's files, removed afterwards.
struct ScratchDir {
  explicit ScratchDir(const std::string& name)
      : path(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchDir() { fs::remove_all(path); }
  fs::path path;
};

// How one of our executables ended, run to its end (20 s at most), and what it said.
struct Ran {
  std::optional<int> code;
  std::string output;
};

inline Ran RunToEnd(const ScratchDir& dir, const std::string& executable, const std::string& name,
                    std::vector<std::string> args) {
  args.insert(args.begin(), (BinaryDir() / "app" / executable).string());
  Child child(args, dir.path / (name + ".txt"));
  const std::optional<int> code = child.WaitUntil(Clock::now() + std::chrono::seconds(20));
  return {code, child.Output()};
}

// A row of an executable's exit-code table: its arguments, the code, words it must say.
struct ExitCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string said;
};

// dustup-server on a free port with its own store; ready once it says it listens.
struct ServerProcess {
  ServerProcess(const fs::path& dir, const std::string& db, int port_number,
                std::vector<std::string> extra = {})
      : port(port_number) {
    std::vector<std::string> argv{(BinaryDir() / "app" / "dustup-server").string(), "--port",
                                  std::to_string(port), "--db", db};
    argv.insert(argv.end(), extra.begin(), extra.end());
    child = std::make_unique<Child>(argv, dir / ("server-" + std::to_string(port) + ".txt"));
  }
  bool Ready() const {
    return child->started() && child->OutputHas("relay listening", Clock::now() + std::chrono::seconds(20));
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

  int port;
  std::unique_ptr<Child> child;
};

// One player's record as the server's HTTP API gives it: the login of an existing
// account, then its statistics and balances.
struct PlayerRecord {
  bool found = false;
  std::map<std::string, std::int32_t> statistics;
  std::map<std::string, std::int32_t> balances;

  std::int32_t Statistic(const std::string& name) const {
    auto it = statistics.find(name);
    return it == statistics.end() ? 0 : it->second;
  }
};

inline PlayerRecord ReadRecord(int port, const std::string& device) {
  namespace p = platform;
  engine::Inbox inbox;
  p::HttpBackendOptions options;
  options.port = static_cast<std::uint16_t>(port);
  p::HttpBackendClient client(options, inbox);
  PlayerRecord record;
  int pending = 0;
  bool failed = false;
  auto fail = [&](const p::BackendError&) {
    failed = true;
    --pending;
  };
  auto wait = [&] {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (pending > 0 && Clock::now() < deadline) {
      inbox.Deliver();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pending == 0 && !failed;
  };
  pending = 1;
  client.LoginWithDeviceId({"", device, false}, [&](const p::LoginResult&) { --pending; }, fail);
  if (!wait()) return record;
  pending = 2;
  client.GetPlayerStatistics({}, [&](const p::GetPlayerStatisticsResult& result) {
    for (const auto& s : result.Statistics) record.statistics[s.StatisticName] = s.Value;
    --pending;
  }, fail);
  client.GetUserInventory({}, [&](const p::GetUserInventoryResult& result) {
    record.balances = result.VirtualCurrency;
    --pending;
  }, fail);
  record.found = wait();
  return record;
}

}  // namespace dustup::testing
