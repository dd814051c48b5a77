/*
 * Checks logins on a real PostgreSQL schema, some through one Accounts object over its own Store,
 * others through several BackendCore servers opened on the same schema. The single-store cases
 * read the round trip counter before and after a login to fix what it costs. The others let
 * servers race for the same row, or let one change what another has remembered. Time comes from
 * the fixture's manual clock, which the servers share, so nothing grows older until a case
 * advances it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "services/backend/accounts.h"
#include "services/backend/schema.h"
#include "services/backend/store.h"
#include "tests/services/backend/backend_fixture.h"
#include "tests/services/backend/postgres_servers.h"

namespace dustup::services::backend::testing {
namespace {

// Logins, and the writes that race between servers on one database.
class PostgresLoginTest : public PostgresServersTest {};

TEST_F(PostgresLoginTest, ADeviceThisServerHasSeenLogsInWithoutAskingTheStore) {
  Store store(schema_->url());
  Schema::Migrate(store);
  Accounts accounts(store, std::chrono::hours(1));
  accounts.Start(std::string(40, 's'), clock_->Now());
  auto created = accounts.LoginWithDevice({"device-a", true}, clock_->Now());
  ASSERT_TRUE(created.ok());
  ASSERT_TRUE(created->newly_created);

  // The counter is read after the registration, so only the repeated login lies between the two
  // readings, and a difference of 0 means it was answered from memory.
  const std::uint64_t before = store.RoundTrips();
  auto again = accounts.LoginWithDevice({"device-a", false}, clock_->Now());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->player_id, created->player_id);
  EXPECT_FALSE(again->newly_created);
  EXPECT_EQ(store.RoundTrips() - before, 0u);
  auto player = accounts.Authenticate(again->session_ticket, clock_->Now());
  ASSERT_TRUE(player.ok());
  EXPECT_EQ(player.value(), created->player_id);

  // Its last-login time goes to the store later, with the others of that second.
  clock_->Advance(std::chrono::seconds(5));
  // The clock has moved 5 seconds since the registration, so the time checked below can only have
  // come from this login.
  ASSERT_TRUE(accounts.LoginWithDevice({"device-a", false}, clock_->Now()).ok());
  // Without the flush the row could still hold the older time, since the login itself does not
  // wait for the store.
  accounts.FlushLogins();
  Store::Transaction reading(store, Store::Mode::SingleRead);
  Statement last =
      store.Query("SELECT last_login_at FROM accounts WHERE player_id = ?", created->player_id);
  ASSERT_TRUE(last.Step());
  EXPECT_EQ(last.Int(0), ToUnixMillis(clock_->Now()));
}

// A registration on its own: the batch's opening (with its savepoint), the one statement
// that looks for the device and makes the account, and the COMMIT.
TEST_F(PostgresLoginTest, ARegistrationTakesThreeRoundTrips) {
  Store store(schema_->url());
  Schema::Migrate(store);
  Accounts accounts(store, std::chrono::hours(1));
  accounts.Start(std::string(40, 's'), clock_->Now());
  // One registration goes ahead uncounted, so that what the first use of a connection costs is not
  // added to the three.
  ASSERT_TRUE(accounts.LoginWithDevice({"device-a", true}, clock_->Now()).ok());
  const std::uint64_t before = store.RoundTrips();
  auto created = accounts.LoginWithDevice({"device-b", true}, clock_->Now());
  ASSERT_TRUE(created.ok());
  EXPECT_TRUE(created->newly_created);
  EXPECT_EQ(store.RoundTrips() - before, 3u);
}

TEST_F(PostgresLoginTest, TwoServersRacingFirstLoginsOfTheSameDevicesMakeOneAccountEach) {
  auto first = Open();
  auto second = Open();
  ASSERT_TRUE(first && second);
  constexpr int kDevices = 20;
  std::mutex mutex;
  std::map<std::string, std::set<std::string>> players_of;
  std::atomic<int> failed{0};
  std::vector<std::thread> phones;
  // Each server is listed twice, so a device is raced for inside one server as well as between the
  // two. Four threads with 2 rounds of 20 devices make 160 logins, and each must succeed whether
  // it creates the account or finds it.
  for (BackendCore* core : {first.get(), first.get(), second.get(), second.get()}) {
    phones.emplace_back([&, core] {
      for (int round = 0; round < 2; ++round) {
        for (int d = 0; d < kDevices; ++d) {
          std::string device = "device-";
          device += std::to_string(d);
          auto login = core->LoginWithDevice({device, true});
          if (!login.ok()) {
            ++failed;
            continue;
          }
          std::lock_guard<std::mutex> lock(mutex);
          players_of[device].insert(login->player_id);
        }
      }
    });
  }
  for (auto& phone : phones) phone.join();
  EXPECT_EQ(failed.load(), 0);
  ASSERT_EQ(players_of.size(), static_cast<std::size_t>(kDevices));
  // One player per device is not enough, as it would also hold if all devices shared an account.
  // Collecting the players of all 20 devices and finding 20 shows that no two devices were given
  // the same one.
  std::set<std::string> everyone;
  for (const auto& [device, players] : players_of) {
    EXPECT_EQ(players.size(), 1u) << device;
    everyone.insert(players.begin(), players.end());
  }
  EXPECT_EQ(everyone.size(), static_cast<std::size_t>(kDevices));
}

TEST_F(PostgresLoginTest, ANameIsNeverTakenTwiceAcrossServers) {
  auto first = Open();
  auto second = Open();
  ASSERT_TRUE(first && second);
  std::vector<std::pair<BackendCore*, std::string>> players;
  for (int i = 0; i < 8; ++i) {
    // Even players go to the first server and odd ones to the second, four each, so the name is
    // contested within a server and across them.
    BackendCore* core = i % 2 == 0 ? first.get() : second.get();
    std::string device = "device-";
    device += std::to_string(i);
    auto login = core->LoginWithDevice({device, true});
    ASSERT_TRUE(login.ok());
    players.emplace_back(core, login->session_ticket);
  }
  std::atomic<int> taken{0};
  std::vector<std::thread> racers;
  for (const auto& [core, ticket] : players) {
    // Both are copied into the thread by init captures, because C++17 does not let a lambda
    // capture a structured binding by its plain name.
    racers.emplace_back([&taken, core = core, ticket = ticket] {
      if (core->UpdateDisplayName(ticket, "Sheriff").ok()) ++taken;
    });
  }
  for (auto& racer : racers) racer.join();
  EXPECT_EQ(taken.load(), 1);
}

// A server remembers the devices it has seen, so a ban made on another server reaches
// their logins as it reaches tickets: within a second. A device it has not seen is read
// with its account's ban, which holds at once.
TEST_F(PostgresLoginTest, ABanFromAnotherServerReachesRememberedDevicesWithinASecond) {
  auto server = Open();
  auto admin = Open();
  ASSERT_TRUE(server && admin);
  auto login = server->LoginWithDevice({"device-a", true});
  ASSERT_TRUE(login.ok());
  ASSERT_TRUE(admin->SetBanned(login->player_id, true).ok());

  // A third server, living only for this statement, has no memory of the device. The clock has not
  // moved since the ban, so the refusal must come from the database.
  auto unseen = Open()->LoginWithDevice({"device-a", false});
  ASSERT_FALSE(unseen.ok());
  EXPECT_EQ(unseen.error().code, ErrorCode::AccountBanned);
  // Exactly one second is the longest the remembering server may go on without the ban.
  clock_->Advance(std::chrono::seconds(1));
  auto again = server->LoginWithDevice({"device-a", false});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, ErrorCode::AccountBanned);

  // Lifting the ban travels the same way, and the login must then lead back to the same player.
  ASSERT_TRUE(admin->SetBanned(login->player_id, false).ok());
  clock_->Advance(std::chrono::seconds(1));
  auto after = server->LoginWithDevice({"device-a", false});
  ASSERT_TRUE(after.ok()) << DescribeError(after.error());
  EXPECT_EQ(after->player_id, login->player_id);
}

}  // namespace
}  // namespace dustup::services::backend::testing
