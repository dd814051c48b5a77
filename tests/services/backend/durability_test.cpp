#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "services/backend/schema.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

class DurabilityTest : public ::testing::Test {
 protected:
  std::string DatabasePath() const { return (dir_.path() / "backend.sqlite3").string(); }

  Result<std::unique_ptr<BackendCore>> Open() {
    BackendOptions options;
    options.database_path = DatabasePath();
    options.log = [](const std::string&) {};
    return BackendCore::Open(options);
  }

  TempDir dir_;
};

// An acknowledgement the writer sends after each call returned success.
struct Ack {
  std::int32_t kind;  // 0: a balance, 1: a player-data counter
  std::int32_t value;
};

[[noreturn]] void RunWriter(const std::string& path, int out) {
  BackendOptions options;
  options.database_path = path;
  options.log = [](const std::string&) {};
  auto core = BackendCore::Open(options);
  if (!core.ok()) ::_exit(2);
  auto content = TitleContentReader::Parse(SmallTitle());
  if (!content.ok() || !core.value()->ApplyContent(content.value()).ok()) ::_exit(3);
  auto login = core.value()->LoginWithDevice({"device-writer", true});
  if (!login.ok()) ::_exit(4);
  const std::string ticket = login->session_ticket;
  for (std::int32_t i = 1;; ++i) {
    auto added = core.value()->AddVirtualCurrency(ticket, "CH", 1);
    if (!added.ok()) ::_exit(5);
    Ack balance{0, added->balance};
    if (::write(out, &balance, sizeof balance) != sizeof balance) ::_exit(6);
    auto written = core.value()->UpdatePlayerData(
        ticket, {{{"Counter", std::to_string(i)}}, {}, DataPermission::Private});
    if (!written.ok()) ::_exit(7);
    Ack counter{1, i};
    if (::write(out, &counter, sizeof counter) != sizeof counter) ::_exit(8);
  }
}

TEST_F(DurabilityTest, AKilledWriterLosesNoAcknowledgedWrite) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    RunWriter(DatabasePath(), fds[1]);
  }
  ::close(fds[1]);

  std::int32_t last_balance = 0;
  std::int32_t last_counter = 0;
  int acks = 0;
  Ack ack{};
  bool killed = false;
  while (::read(fds[0], &ack, sizeof ack) == sizeof ack) {
    (ack.kind == 0 ? last_balance : last_counter) = ack.value;
    if (++acks == 300 && !killed) {
      ASSERT_EQ(::kill(child, SIGKILL), 0);
      killed = true;
    }
  }
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
  ASSERT_GE(acks, 300);

  auto core = Open();
  ASSERT_TRUE(core.ok()) << DescribeError(core.error());
  auto login = core.value()->LoginWithDevice({"device-writer", false});
  ASSERT_TRUE(login.ok()) << DescribeError(login.error());
  auto inventory = core.value()->GetInventory(login->session_ticket);
  ASSERT_TRUE(inventory.ok());
  const std::int32_t balance = inventory->balances.at("CH");
  // Every acknowledged addition is there; at most the one in flight went further.
  EXPECT_GE(balance, last_balance);
  EXPECT_LE(balance, last_balance + 1);
  auto data = core.value()->GetPlayerData(login->session_ticket, {"", {"Counter"}});
  ASSERT_TRUE(data.ok());
  const int counter = std::stoi(data->at("Counter").value);
  EXPECT_GE(counter, last_counter);
  EXPECT_LE(counter, last_counter + 1);
}

TEST_F(DurabilityTest, AReopenedStoreKeepsItsPlayers) {
  std::string player;
  {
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
  EXPECT_EQ(inventory->balances.at("CH"), 400);
  ASSERT_EQ(inventory->items.size(), 1u);
  auto info = core.value()->GetAccountInfo(login->session_ticket, {});
  EXPECT_EQ(info->display_name, "Keeper");
}

TEST_F(DurabilityTest, TheStoreFileIsPrivateToItsOwner) {
  ASSERT_TRUE(Open().ok());
  struct stat info {};
  ASSERT_EQ(::stat(DatabasePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(DurabilityTest, AStoreFromANewerServerIsNotTouched) {
  ASSERT_TRUE(Open().ok());
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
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
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE INDEX statistics_board ON statistics(name, value DESC, "
                           "reached_seq); DROP INDEX accounts_banned; PRAGMA user_version = 1",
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
    positions.push_back(around->front().position);
  }
  // Devices 1 and 3 hold 10, reached in that order; 0 and 2 hold 0.
  EXPECT_EQ(positions, (std::vector<int>{2, 0, 3, 1}));
}

TEST_F(DurabilityTest, AnUnopenableStoreIsAnErrorNotACrash) {
  BackendOptions options;
  options.database_path = (dir_.path() / "missing-folder-is-a-file").string();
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
