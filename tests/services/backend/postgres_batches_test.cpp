#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/backend/store.h"
#include "tests/services/backend/postgres_schema.h"
#include "tests/services/backend/rows_store_test.h"

namespace dustup::services::backend::testing {
namespace {

// Write transactions on PostgreSQL are batched as on a file: one COMMIT for the writers
// that arrived while another ran, each undone alone when it fails, none acknowledged when
// the COMMIT is refused.
class PostgresBatchTest : public RowsStoreTest {
 protected:
  void SetUp() override {
    if (PostgresServer().empty()) {
      GTEST_SKIP() << kWithoutPostgres;
    }
    schema_ = std::make_unique<PostgresSchema>(PostgresServer());
    ASSERT_TRUE(schema_->error().empty()) << schema_->error();
    store_ = std::make_unique<Store>(schema_->url());
    Store::Transaction transaction(*store_, Store::Mode::Write);
    // A row's parent is checked only at COMMIT, so a batch can be refused as a whole.
    store_->Execute(
        "CREATE TABLE parents (k TEXT PRIMARY KEY);"
        "CREATE TABLE rows (k TEXT PRIMARY KEY, parent TEXT REFERENCES parents(k) "
        "DEFERRABLE INITIALLY DEFERRED)");
    transaction.Commit();
  }

  // The first transaction holds the writer while `others` writers queue behind it, so
  // all of them end up in its batch.
  std::vector<char> BatchBehindFirst(const std::vector<const char*>& parents,
                                     bool* first_kept) {
    std::vector<char> kept(parents.size(), 0);
    std::vector<std::thread> others;
    try {
      Store::Transaction first(*store_, Store::Mode::Write);
      store_->Run("INSERT INTO rows(k) VALUES ('a')");
      store_->OnCommit([this] { ++announced_; });
      for (std::size_t i = 0; i < parents.size(); ++i) {
        others.emplace_back([&, i] {
          std::string key = "b";
          key += std::to_string(i);
          kept[i] = Insert(key, parents[i]);
        });
      }
      WaitForWriters(static_cast<int>(parents.size()));
      first.Commit();
      *first_kept = true;
    } catch (const StoreError&) {
      *first_kept = false;
    }
    for (auto& thread : others) thread.join();
    return kept;
  }

  std::unique_ptr<PostgresSchema> schema_;
};

TEST_F(PostgresBatchTest, ManyWritersAtOnceNeedFewerCommitsThanTransactions) {
  const Store::Counters before = store_->Count();
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  std::atomic<int> failed{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string key = "w";
        key += std::to_string(t * 1000 + i);
        if (!Insert(key)) ++failed;
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(Keys().size(), static_cast<std::size_t>(kThreads * kEach));
  const Store::Counters after = store_->Count();
  EXPECT_EQ(after.transactions - before.transactions, static_cast<std::uint64_t>(kThreads * kEach));
  EXPECT_LT(after.batches - before.batches, after.transactions - before.transactions);
}

// PostgreSQL refuses a transaction that carried on past a failed statement; on SQLite
// the rest of it could be kept, here it is refused rather than silently rolled back.
TEST_F(PostgresBatchTest, AWriterThatCarriesOnPastAFailedStatementIsRefusedAlone) {
  ASSERT_TRUE(Insert("a"));
  bool kept = true;
  std::vector<std::thread> others;
  char kept_d = 0;
  try {
    Store::Transaction transaction(*store_, Store::Mode::Write);
    others.emplace_back([&] { kept_d = Insert("d"); });
    WaitForWriters(1);
    EXPECT_THROW(store_->Run("INSERT INTO rows(k) VALUES ('a')"), StoreError);
    transaction.Commit();
  } catch (const StoreError&) {
    kept = false;
  }
  for (auto& thread : others) thread.join();
  EXPECT_FALSE(kept);
  EXPECT_EQ(kept_d, 1);
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "d"}));
}

TEST_F(PostgresBatchTest, ARefusedCommitAnswersEveryMemberAnErrorAndKeepsNothing) {
  Insert("before");
  int lost = 0;
  store_->SetBatchLostListener([&lost] { ++lost; });
  const int announced_before = announced_.load();
  bool first_kept = true;
  // b1's parent does not exist: the whole batch fails at its COMMIT.
  const std::vector<char> kept = BatchBehindFirst({nullptr, "nobody", nullptr}, &first_kept);
  EXPECT_FALSE(first_kept);
  EXPECT_EQ(kept, std::vector<char>(3, 0));
  EXPECT_EQ(Keys(), std::vector<std::string>{"before"});
  // Memory kept beside the store heard of the members and is told to rebuild.
  EXPECT_EQ(announced_.load() - announced_before, 4);
  EXPECT_EQ(lost, 1);
  ASSERT_TRUE(Insert("after"));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"after", "before"}));
}

TEST_F(PostgresBatchTest, AConnectionLostMidBatchAnswersItsMembersAnErrorAndTheNextBatchGoesOn) {
  int lost = 0;
  store_->SetBatchLostListener([&lost] { ++lost; });
  bool first_kept = true;
  char second_kept = 1;
  std::thread second;
  try {
    Store::Transaction first(*store_, Store::Mode::Write);
    store_->Run("INSERT INTO rows(k) VALUES ('a')");
    second = std::thread([&] { second_kept = Insert("b"); });
    WaitForWriters(1);
    EXPECT_GT(schema_->HangUp(schema_->name()), 0);
    first.Commit();
    first_kept = true;
  } catch (const StoreError&) {
    first_kept = false;
  }
  second.join();
  EXPECT_FALSE(first_kept);
  EXPECT_EQ(second_kept, 0);
  EXPECT_EQ(lost, 1);
  ASSERT_TRUE(Insert("c"));
  EXPECT_EQ(Keys(), std::vector<std::string>{"c"});
}

TEST_F(PostgresBatchTest, AReadOfOneStatementNeedsOneRoundTripAndRefusesASecond) {
  ASSERT_TRUE(Insert("a"));
  {
    // The statement is prepared on the reader's connection once, here.
    Store::Transaction transaction(*store_, Store::Mode::SingleRead);
    EXPECT_TRUE(store_->Query("SELECT k FROM rows").Step());
  }
  const std::uint64_t before = store_->RoundTrips();
  {
    Store::Transaction transaction(*store_, Store::Mode::SingleRead);
    Statement rows = store_->Query("SELECT k FROM rows");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.Text(0), "a");
    EXPECT_THROW(store_->Query("SELECT COUNT(*) FROM rows").Step(), StoreError);
  }
  EXPECT_EQ(store_->RoundTrips() - before, 1u);
}

}  // namespace
}  // namespace dustup::services::backend::testing
