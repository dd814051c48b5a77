/*
 * Checks what the store file keeps when the server goes away, cleanly or by a kill, and how a core
 * treats a file it did not just create. The kill test forks a child whose threads write and
 * acknowledge over a pipe, kills it, then reopens the file and compares balances with the
 * acknowledgements counted. The other tests close one core, sometimes alter the file through plain
 * SQLite, and open another on the same path.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "services/backend/schema.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

class DurabilityTest : public ::testing::Test {
 protected:
  std::string DatabasePath() const { return (dir_.path() / "backend.sqlite3").string(); }

  // Each call builds a new core on the same file. The economy checks are turned off because these
  // tests add currency without giving a reason. A failed open is handed back as it is, since some
  // tests expect one.
  Result<std::unique_ptr<BackendCore>> Open() {
    BackendOptions options;
    options.database_path = DatabasePath();
    options.log = [](const std::string&) {};
    auto opened = BackendCore::Open(options);
    if (opened.ok()) opened.value()->SetEconomy({false, {}});
    return opened;
  }

  TempDir dir_;
};

// An acknowledgement a writer thread sends after each call returned success. Writes of
// this size to a pipe are atomic, so the threads share one.
struct Ack {
  // Three 32-bit fields make 12 bytes, well under the 512 that POSIX guarantees as the least size
  // for atomic pipe writes.
  std::int32_t writer;
  std::int32_t kind;  // 0: one more silver on the shared wallet, 1: one more gold on its own
  std::int32_t value;
};

// Every writer adds silver to one shared wallet and gold to its own, so with several
// writers their transactions meet in the same batches and on the same row. Additions,
// not values written over each other, so that a lost write shows whichever it was.
[[noreturn]] void RunWriters(const std::string& path, int writers, int out) {
  BackendOptions options;
  options.database_path = path;
  options.log = [](const std::string&) {};
  auto core = BackendCore::Open(options);
  // The child is a copy of the test process, so it leaves through _exit, which skips exit handlers
  // and does not flush buffers copied from the parent. Each step has its own code, which the
  // parent prints if the child ends by itself.
  if (!core.ok()) ::_exit(2);
  auto content = TitleContentReader::Parse(SmallTitle());
  if (!content.ok() || !core.value()->ApplyContent(content.value()).ok()) ::_exit(3);
  core.value()->SetEconomy({false, {}});
  // The shared account is made before any thread starts, so it exists by the time of the first
  // acknowledgement and the parent can log in to it without creating it.
  auto shared = core.value()->LoginWithDevice({"device-shared", true});
  if (!shared.ok()) ::_exit(4);
  std::vector<std::thread> threads;
  for (std::int32_t w = 0; w < writers; ++w) {
    // The writer number is copied because the loop goes on changing it. The rest is held by
    // reference, which is sound because this function stays in the join below while the threads
    // run.
    threads.emplace_back([&, w] {
      auto own = core.value()->LoginWithDevice({"device-writer-" + std::to_string(w), true});
      if (!own.ok()) ::_exit(4);
      for (std::int32_t i = 1;; ++i) {
        if (!core.value()->AddVirtualCurrency(shared->session_ticket, "CH", 1).ok()) ::_exit(5);
        Ack added{w, 0, i};
        // The acknowledgement goes out only after the call has returned. A kill between the two
        // leaves an addition stored but not acknowledged, which is why the parent allows one extra
        // for each writer.
        if (::write(out, &added, sizeof added) != sizeof added) ::_exit(6);
        if (!core.value()->AddVirtualCurrency(own->session_ticket, "GD", 1).ok()) ::_exit(7);
        Ack counted{w, 1, i};
        if (::write(out, &counted, sizeof counted) != sizeof counted) ::_exit(8);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ::_exit(9);
}

int Balance(BackendCore& core, const std::string& ticket, const std::string& currency) {
  auto inventory = core.GetInventory(ticket);
  EXPECT_TRUE(inventory.ok());
  return inventory.ok() ? inventory->balances.at(currency) : -1;
}

class KilledWriters : public DurabilityTest, public ::testing::WithParamInterface<int> {};

TEST_P(KilledWriters, LoseNoAcknowledgedWrite) {
  const int writers = GetParam();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The fork comes before this process opens the store, since an SQLite connection must not be
  // carried across a fork.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    RunWriters(DatabasePath(), writers, fds[1]);
  }
  ::close(fds[1]);

  int acknowledged_additions = 0;
  std::vector<int> own_additions(static_cast<std::size_t>(writers), 0);
  int acks = 0;
  Ack ack{};
  bool killed = false;
  // Reading ends at end of file, which needs every writing end closed: the parent's by the close
  // above, the child's by its death. Acknowledgements still in the pipe after the kill are read
  // and counted as well.
  while (::read(fds[0], &ack, sizeof ack) == sizeof ack) {
    ASSERT_GE(ack.writer, 0);
    ASSERT_LT(ack.writer, writers);
    if (ack.kind == 0) {
      ++acknowledged_additions;
    } else {
      ++own_additions[static_cast<std::size_t>(ack.writer)];
    }
    // SIGKILL cannot be caught, so no destructor or shutdown code gets to finish a pending write.
    if (++acks == 400 && !killed) {
      ASSERT_EQ(::kill(child, SIGKILL), 0);
      killed = true;
    }
  }
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writers stopped by themselves with "
                                   << WEXITSTATUS(status);
  ASSERT_GE(acks, 400);

  auto core = Open();
  ASSERT_TRUE(core.ok()) << DescribeError(core.error());
  auto shared = core.value()->LoginWithDevice({"device-shared", false});
  ASSERT_TRUE(shared.ok()) << DescribeError(shared.error());
  // Every acknowledged addition is there, counted one by one; at most the one each
  // writer had in flight went further.
  const int added = Balance(*core.value(), shared->session_ticket, "CH") - 1000;
  // The wallet opens with 1000 silver. With four writers and 230 acknowledged additions, a balance
  // from 1230 to 1234 passes; 1229 would mean a lost write.
  EXPECT_GE(added, acknowledged_additions);
  EXPECT_LE(added, acknowledged_additions + writers);
  for (int w = 0; w < writers; ++w) {
    SCOPED_TRACE("writer " + std::to_string(w));
    auto own = core.value()->LoginWithDevice({"device-writer-" + std::to_string(w), false});
    const int acknowledged = own_additions[static_cast<std::size_t>(w)];
    if (!own.ok()) {
      // Killed before this writer had its own account.
      EXPECT_EQ(acknowledged, 0);
      continue;
    }
    // An account opens with 5 gold, and only this writer adds to it, so at most one addition can
    // be unacknowledged.
    const int gold = Balance(*core.value(), own->session_ticket, "GD") - 5;
    EXPECT_GE(gold, acknowledged);
    EXPECT_LE(gold, acknowledged + 1);
  }
}

// One writer: one transaction a batch. Four: their transactions share batches and flushes.
INSTANTIATE_TEST_SUITE_P(Writers, KilledWriters, ::testing::Values(1, 4));

TEST_F(DurabilityTest, AReopenedStoreKeepsItsPlayers) {
  std::string player;
  {
    // The block destroys the first core before the second opens, so what is read afterwards comes
    // from the file and not from memory.
    auto core = Open();
    ASSERT_TRUE(core.ok());
    auto content = TitleContentReader::Parse(SmallTitle());
    ASSERT_TRUE(core.value()->ApplyContent(content.value()).ok());
    auto login = core.value()->LoginWithDevice({"device-a", true});
    player = login->player_id;
    ASSERT_TRUE(
        core.value()->PurchaseItem(login->session_ticket, {"guns", "gun_silver", 600, "CH"}).ok());
    ASSERT_TRUE(core.value()->UpdateDisplayName(login->session_ticket, "Keeper").ok());
  }
  auto core = Open();
  ASSERT_TRUE(core.ok());
  auto login = core.value()->LoginWithDevice({"device-a", false});
  ASSERT_TRUE(login.ok());
  EXPECT_EQ(login->player_id, player);
  auto inventory = core.value()->GetInventory(login->session_ticket);
  ASSERT_TRUE(inventory.ok());
  // 1000 opening silver less the 600 paid for the gun.
  EXPECT_EQ(inventory->balances.at("CH"), 400);
  ASSERT_EQ(inventory->items.size(), 1u);
  auto info = core.value()->GetAccountInfo(login->session_ticket, {});
  EXPECT_EQ(info->display_name, "Keeper");
}

TEST_F(DurabilityTest, TheStoreFileIsPrivateToItsOwner) {
  ASSERT_TRUE(Open().ok());
  struct stat info {};
  ASSERT_EQ(::stat(DatabasePath().c_str(), &info), 0);
  // The mask covers the group and other bits: mode 0600 leaves 0, while 0644 would leave 044.
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(DurabilityTest, AStoreFromANewerServerIsNotTouched) {
  ASSERT_TRUE(Open().ok());
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
    // SQLite keeps user_version in the file for the application's own use, and the store reads its
    // schema version from it. One above the current version stands for a newer server.
    std::string pragma = "PRAGMA user_version = " + std::to_string(Schema::CurrentVersion() + 1);
    ASSERT_EQ(sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  auto core = Open();
  ASSERT_FALSE(core.ok());
  EXPECT_EQ(core.error().code, ErrorCode::InternalError);
}

TEST_F(DurabilityTest, AnOlderStoreIsMigratedWithItsPlayers) {
  std::vector<std::string> tickets;
  {
    auto core = Open();
    ASSERT_TRUE(core.ok());
    for (int i = 0; i < 4; ++i) {
      auto login = core.value()->LoginWithDevice({"device-" + std::to_string(i), true});
      ASSERT_TRUE(
          core.value()->UpdateStatistics(login->session_ticket, {{"Kills", 10 * (i % 2)}}).ok());
    }
  }
  {
    // Take the store back to the first layout, with its board index and no ban index.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
    // Undoes what later versions added but leaves the accounts and statistics rows, so the next
    // open has to migrate a store with players in it.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE INDEX statistics_board ON statistics(name, value DESC, "
                           "reached_seq); DROP INDEX accounts_banned; DROP TABLE wallet_ledger; "
                           "PRAGMA user_version = 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  auto core = Open();
  ASSERT_TRUE(core.ok()) << DescribeError(core.error());
  std::vector<int> positions;
  for (int i = 0; i < 4; ++i) {
    auto login = core.value()->LoginWithDevice({"device-" + std::to_string(i), false});
    ASSERT_TRUE(login.ok());
    auto around = core.value()->GetLeaderboardAroundPlayer(login->session_ticket, "Kills", "", 1);
    ASSERT_TRUE(around.ok());
    // Positions count from 0 and equal values rank by who reached them first, so device 1 is at 0,
    // device 3 at 1, device 0 at 2 and device 2 at 3.
    positions.push_back(around->front().position);
  }
  // Devices 1 and 3 hold 10, reached in that order; 0 and 2 hold 0.
  EXPECT_EQ(positions, (std::vector<int>{2, 0, 3, 1}));
}

TEST_F(DurabilityTest, AnUnopenableStoreIsAnErrorNotACrash) {
  BackendOptions options;
  options.database_path = (dir_.path() / "missing-folder-is-a-file").string();
  // A directory at the database path makes the open fail, as SQLite cannot open one as a file.
  ASSERT_TRUE(std::filesystem::create_directory(options.database_path));
  std::vector<std::string> lines;
  options.log = [&](const std::string& line) { lines.push_back(line); };
  auto core = BackendCore::Open(options);
  ASSERT_FALSE(core.ok());
  EXPECT_EQ(core.error().code, ErrorCode::InternalError);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("cannot be opened"), std::string::npos);
}

}  // namespace
}  // namespace dustup::services::backend::testing
