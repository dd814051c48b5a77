/*
 * Runs servers and bare stores against one PostgreSQL schema to show that they share a single
 * state and survive failures. The BackendCore cases log a player in on one server and change or
 * read the balance on another. The Store cases work one level lower, with transactions that are
 * committed or left to roll back. A new player starts with 1000 CH, which the expected balances
 * build on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/backend/schema.h"
#include "services/backend/store.h"
#include "tests/services/backend/backend_fixture.h"
#include "tests/services/backend/postgres_servers.h"

namespace dustup::services::backend::testing {
namespace {

// Players served by several servers at once.
class PostgresStoreTest : public PostgresServersTest {
 protected:
  // A failed read is recorded as a test failure and answered with -1, so the caller's comparison
  // fails too instead of reading a missing value.
  std::int32_t Balance(BackendCore& core, const std::string& ticket) {
    auto inventory = core.GetInventory(ticket);
    EXPECT_TRUE(inventory.ok());
    return inventory.ok() ? inventory->balances.at("CH") : -1;
  }
};

TEST_F(PostgresStoreTest, TwoServersServeOnePlayer) {
  auto first = Open();
  auto second = Open();
  ASSERT_TRUE(first && second);
  auto created = first->LoginWithDevice({"device-a", true});
  ASSERT_TRUE(created.ok()) << DescribeError(created.error());

  // The ticket was issued by the other server. It is accepted here because Open gives every server
  // the same session secret.
  auto added = second->AddVirtualCurrency(created->session_ticket, "CH", 7);
  ASSERT_TRUE(added.ok()) << DescribeError(added.error());
  EXPECT_EQ(Balance(*first, created->session_ticket), 1007);

  auto again = second->LoginWithDevice({"device-a", false});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->player_id, created->player_id);
  EXPECT_FALSE(again->newly_created);
}

TEST_F(PostgresStoreTest, AdditionsFromTwoServersAtOnceAreAllKept) {
  auto first = Open();
  auto second = Open();
  ASSERT_TRUE(first && second);
  auto created = first->LoginWithDevice({"device-a", true});
  ASSERT_TRUE(created.ok());
  const std::string ticket = created->session_ticket;

  constexpr int kEach = 20;
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  // Two threads on each server add 1 to the same balance 20 times, 80 additions in all. If two of
  // them read the same old balance and both wrote, the sum would end below 1080.
  for (BackendCore* core : {first.get(), first.get(), second.get(), second.get()}) {
    writers.emplace_back([core, &ticket, &failures] {
      for (int i = 0; i < kEach; ++i) {
        if (!core->AddVirtualCurrency(ticket, "CH", 1).ok()) ++failures;
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Balance(*second, ticket), 1000 + 4 * kEach);
  // The limit of 1000 lies well above the 82 entries expected, so the count is not cut short by
  // it.
  auto ledger = first->RecentLedger(created->player_id, 1000);
  ASSERT_TRUE(ledger.ok());
  // The two initial deposits and every addition, each with the balance it left.
  EXPECT_EQ(ledger->size(), static_cast<std::size_t>(2 + 4 * kEach));
}

TEST_F(PostgresStoreTest, ARolledBackWriteKeepsNothingAndIsNeverAnnounced) {
  Store store(schema_->url());
  Schema::Migrate(store);
  int announced = 0;
  {
    Store::Transaction transaction(store, Store::Mode::Write);
    store.Run("INSERT INTO title_data(key, value) VALUES (?, ?)", "kept", "1");
    store.OnCommit([&announced] { ++announced; });
    transaction.Commit();
  }
  {
    // This transaction leaves its scope without a Commit, which must undo the row and discard the
    // callback. The callback adds 10 rather than 1, so a wrong announcement would show as 11.
    Store::Transaction transaction(store, Store::Mode::Write);
    store.Run("INSERT INTO title_data(key, value) VALUES (?, ?)", "dropped", "2");
    store.OnCommit([&announced] { announced += 10; });
    // A failing statement fails the whole transaction, as on SQLite when it is not
    // committed.
    EXPECT_THROW(store.Run("INSERT INTO title_data(key, value) VALUES (?, ?)", "kept", "3"),
                 StoreError);
  }
  EXPECT_EQ(announced, 1);
  Store::Transaction reading(store, Store::Mode::Read);
  // Covers how values are read back: a number from a text column, a NULL, and a computed column
  // whose parameter makes 41 + 1, read as text.
  Statement rows = store.Query("SELECT key, value, NULL, 41 + ? FROM title_data ORDER BY key", 1);
  ASSERT_TRUE(rows.Step());
  EXPECT_EQ(rows.Text(0), "kept");
  EXPECT_EQ(rows.Int(1), 1);
  EXPECT_TRUE(rows.IsNull(2));
  EXPECT_FALSE(rows.IsNull(3));
  EXPECT_EQ(rows.Text(3), "42");
  EXPECT_FALSE(rows.Step());
}

// The database restarted or the network dropped the server's connections: the next
// requests find new ones rather than failing for good.
TEST_F(PostgresStoreTest, DroppedConnectionsAreOpenedAnew) {
  auto core = Open();
  ASSERT_TRUE(core);
  auto created = core->LoginWithDevice({"device-a", true});
  ASSERT_TRUE(created.ok());
  // The schema's URL gives its connections this application name. A count above 0 proves that the
  // server really had connections to lose.
  EXPECT_GT(schema_->HangUp(schema_->name()), 0);
  auto again = core->LoginWithDevice({"device-a", false});
  ASSERT_TRUE(again.ok()) << DescribeError(again.error());
  EXPECT_EQ(again->player_id, created->player_id);
  // A remembered device can log in without the store, so it is this addition that surely needs a
  // working connection.
  EXPECT_TRUE(core->AddVirtualCurrency(created->session_ticket, "CH", 5).ok());
  EXPECT_EQ(Balance(*core, created->session_ticket), 1005);
}

TEST_F(PostgresStoreTest, AStoreFromANewerServerIsRefused) {
  {
    Store store(schema_->url());
    Schema::Migrate(store);
    Store::Transaction transaction(store, Store::Mode::Write);
    store.Run("UPDATE store_version SET version = ?", Schema::CurrentVersion() + 1);
    // One changed row proves that the version was there to raise. Had the update matched nothing,
    // the refusal below would test nothing.
    EXPECT_EQ(store.ChangedRows(), 1);
    transaction.Commit();
  }
  Store store(schema_->url());
  EXPECT_THROW(Schema::Migrate(store), StoreError);
}

}  // namespace
}  // namespace dustup::services::backend::testing
