/*
 * Checks how concurrent writes are gathered into one commit and one flush, first through a whole
 * Store and then on GroupCommit alone. In the Store tests one transaction holds the write side
 * while other threads queue behind it, and WaitForWriters delays its commit until they are there,
 * so the make-up of the batch does not depend on timing. The GroupCommit tests replace the flush
 * with a scripted one, which lets them count flushes and make one fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "services/backend/group_commit.h"
#include "services/backend/store.h"
#include "tests/services/backend/backend_fixture.h"
#include "tests/services/backend/postgres_schema.h"
#include "tests/services/backend/rows_store_test.h"

namespace dustup::services::backend::testing {
namespace {

// The batching of writes, on a file and on PostgreSQL alike.
class GroupCommitTest : public RowsStoreTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // The parameter picks the storage: a schema on the configured PostgreSQL server, or a file in
  // dir_. The skip returns before store_ is made, and the table is committed in a transaction of
  // its own so that the tests start from an empty, durable table.
  void SetUp() override {
    if (GetParam() == "postgres") {
      if (PostgresServer().empty()) {
        GTEST_SKIP() << kWithoutPostgres;
      }
      schema_ = std::make_unique<PostgresSchema>(PostgresServer());
      ASSERT_TRUE(schema_->error().empty()) << schema_->error();
      url_ = schema_->url();
    } else {
      url_ = (dir_.path() / "store.sqlite3").string();
    }
    store_ = std::make_unique<Store>(url_);
    Store::Transaction transaction(*store_, Store::Mode::Write);
    // The primary key is what makes a second insert of the same k fail, which the clash test
    // relies on.
    store_->Execute("CREATE TABLE rows (k TEXT PRIMARY KEY)");
    transaction.Commit();
  }

  TempDir dir_;
  std::unique_ptr<PostgresSchema> schema_;
  std::string url_;
  // Threads started from inside another thread. The test may read this only after joining the
  // thread that appends to it.
  std::vector<std::thread> others_started_;
};

TEST_P(GroupCommitTest, WritersThatArriveMeanwhileShareOneCommitAndOneFlush) {
  // SetUp has already committed a transaction, so the test compares differences and not absolute
  // counts.
  const Store::Counters before = store_->Count();
  std::vector<std::thread> others;
  // Elements are char and not bool because vector<bool> packs its bits, and threads writing
  // neighbouring entries would then race.
  std::vector<char> kept(3, 0);
  {
    Store::Transaction first(*store_, Store::Mode::Write);
    store_->Run("INSERT INTO rows(k) VALUES ('a')");
    for (int i = 0; i < 3; ++i) {
      others.emplace_back([&, i] {
        // Appended: GCC 12 at -O3 warns falsely about a one-letter literal plus a string.
        std::string key = "b";
        key += std::to_string(i);
        kept[static_cast<std::size_t>(i)] = Insert(key);
      });
    }
    // Committing earlier could let some writers miss the batch, and the counts below would vary
    // from run to run.
    WaitForWriters(3);
    first.Commit();
  }
  for (auto& thread : others) thread.join();
  EXPECT_EQ(kept, std::vector<char>(3, 1));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b0", "b1", "b2"}));
  const Store::Counters after = store_->Count();
  // The first transaction and the three inserts make 4, yet they share 1 batch and 1 flush.
  EXPECT_EQ(after.transactions - before.transactions, 4u);
  EXPECT_EQ(after.batches - before.batches, 1u);
  EXPECT_EQ(after.flushes - before.flushes, 1u);
}

// Each writer below commits only once the next is waiting, so the batch is a, c, then
// the clash, which is last and so the one that closes the batch without waiting itself.
TEST_P(GroupCommitTest, AFailingMemberIsUndoneAloneAndTheOthersAreKept) {
  std::vector<std::thread> others;
  // Both flags start at the opposite of what is expected, so a thread that never reports fails the
  // test.
  char kept_c = 0;
  char kept_clash = 1;
  {
    Store::Transaction first(*store_, Store::Mode::Write);
    store_->Run("INSERT INTO rows(k) VALUES ('a')");
    others.emplace_back([&] {
      Store::Transaction second(*store_, Store::Mode::Write);
      store_->Run("INSERT INTO rows(k) VALUES ('c')");
      // Started while second still holds the write side, so this insert queues behind it; its key
      // a is already taken by the first transaction.
      others_started_.emplace_back([&] { kept_clash = Insert("a"); });
      WaitForWriters(1);
      second.Commit();
      kept_c = 1;
    });
    WaitForWriters(1);
    first.Commit();
  }
  // This join comes first because that thread fills others_started_; afterwards the vector is
  // complete and can be walked.
  others.front().join();
  for (auto& thread : others_started_) thread.join();
  EXPECT_EQ(kept_c, 1);
  EXPECT_EQ(kept_clash, 0);
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "c"}));
}

// The first transaction leaves its scope without Commit, which undoes it. The handlers add 1 and
// 10, so the sum tells which ran: 10 means the second alone, 11 would mean both.
TEST_P(GroupCommitTest, ARolledBackTransactionLeavesNothingAndOnCommitNeverRuns) {
  int applied = 0;
  {
    Store::Transaction transaction(*store_, Store::Mode::Write);
    store_->Run("INSERT INTO rows(k) VALUES ('gone')");
    store_->OnCommit([&] { ++applied; });
  }
  {
    Store::Transaction transaction(*store_, Store::Mode::Write);
    store_->Run("INSERT INTO rows(k) VALUES ('kept')");
    store_->OnCommit([&] { applied += 10; });
    transaction.Commit();
  }
  EXPECT_EQ(applied, 10);
  EXPECT_EQ(Keys(), std::vector<std::string>{"kept"});
}

TEST_P(GroupCommitTest, CommittedRowsSurviveReopening) {
  ASSERT_TRUE(Insert("x"));
  // The old store is closed before the new one opens on the same url_, so the row must come from
  // storage.
  store_.reset();
  store_ = std::make_unique<Store>(url_);
  EXPECT_EQ(Keys(), std::vector<std::string>{"x"});
}

INSTANTIATE_TEST_SUITE_P(Stores, GroupCommitTest, ::testing::Values("file", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& store) {
                           return store.param;
                         });

}  // namespace
}  // namespace dustup::services::backend::testing

namespace dustup::services::backend::testing {
namespace {

// The flush itself, without SQLite: who leads it and what a failed one means.
class FlushTest : public ::testing::Test {
 protected:
  void WaitForSleepers(int count) {
    while (group_.Sleeping() < count) std::this_thread::yield();
  }

  // Results of successive flushes; the last one repeats once the list runs out. With {false, true}
  // the first flush fails and the second and later ones succeed.
  std::vector<bool> outcomes_{true};
  std::size_t next_ = 0;
  int flushes_ = 0;
  // Declared after the members its lambda uses, so they exist before it does and outlive it. The
  // lambda reads outcomes_ when it runs, so a test may still replace the list first.
  GroupCommit group_{[this] {
    ++flushes_;
    return outcomes_[std::min(next_++, outcomes_.size() - 1)];
  }};
};

TEST_F(FlushTest, AWriterAsleepIsWokenByABatchClosedBySomeoneWhoDoesNotWait) {
  bool durable = false;
  std::thread member([&] { durable = group_.WaitDurable(1); });
  // Batch 1 is closed only once the member is asleep, so the test covers the wake-up and not a
  // wait that finds the batch already closed.
  WaitForSleepers(1);
  group_.Committed(1);  // as a member that failed, or only read, closes a batch
  member.join();
  EXPECT_TRUE(durable);
  EXPECT_EQ(flushes_, 1);
}

TEST_F(FlushTest, OneFlushServesEveryBatchCommittedBeforeItAndAFailedOneFailsThemAll) {
  outcomes_ = {false, true};
  group_.Committed(1);
  group_.Committed(2);
  // Batches 1 and 2 were both committed before this flush, so its failure counts for both: the
  // wait for 1 below returns false without flushing again.
  EXPECT_FALSE(group_.WaitDurable(2));
  EXPECT_FALSE(group_.WaitDurable(1));
  EXPECT_EQ(flushes_, 1);
  group_.Committed(3);
  EXPECT_TRUE(group_.WaitDurable(3));
  // A batch reported as failed is never durable and needs no flush, so the count stays at 2 after
  // the one for batch 3.
  group_.Failed(4);
  EXPECT_FALSE(group_.WaitDurable(4));
  EXPECT_EQ(flushes_, 2);
}

}  // namespace
}  // namespace dustup::services::backend::testing
