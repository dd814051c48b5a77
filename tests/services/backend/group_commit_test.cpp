#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "services/backend/store.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

class GroupCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<Store>((dir_.path() / "store.sqlite3").string());
    Store::Transaction transaction(*store_, Store::Mode::Write);
    store_->Execute("CREATE TABLE rows (k TEXT PRIMARY KEY)");
    transaction.Commit();
  }

  // Commits one row from this thread; false when the store refused it.
  bool Insert(const std::string& key) {
    try {
      Store::Transaction transaction(*store_, Store::Mode::Write);
      store_->Run("INSERT INTO rows(k) VALUES (?)", key);
      transaction.Commit();
      return true;
    } catch (const StoreError&) {
      return false;
    }
  }

  std::vector<std::string> Keys() {
    Store::Transaction transaction(*store_, Store::Mode::Read);
    std::vector<std::string> keys;
    Statement rows = store_->Query("SELECT k FROM rows ORDER BY k");
    while (rows.Step()) keys.push_back(rows.Text(0));
    return keys;
  }

  void WaitForWriters(int count) {
    while (store_->WaitingWriters() < count) std::this_thread::yield();
  }

  TempDir dir_;
  std::unique_ptr<Store> store_;
};

TEST_F(GroupCommitTest, WritersThatArriveMeanwhileShareOneCommitAndOneFlush) {
  const Store::Counters before = store_->Count();
  std::vector<std::thread> others;
  std::vector<char> kept(3, 0);
  {
    Store::Transaction first(*store_, Store::Mode::Write);
    store_->Run("INSERT INTO rows(k) VALUES ('a')");
    for (int i = 0; i < 3; ++i) {
      others.emplace_back([&, i] { kept[static_cast<std::size_t>(i)] = Insert("b" + std::to_string(i)); });
    }
    WaitForWriters(3);
    first.Commit();
  }
  for (auto& thread : others) thread.join();
  EXPECT_EQ(kept, std::vector<char>(3, 1));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "b0", "b1", "b2"}));
  const Store::Counters after = store_->Count();
  EXPECT_EQ(after.transactions - before.transactions, 4u);
  EXPECT_EQ(after.batches - before.batches, 1u);
  EXPECT_EQ(after.flushes - before.flushes, 1u);
}

TEST_F(GroupCommitTest, AFailingMemberIsUndoneAloneAndTheOthersAreKept) {
  std::vector<std::thread> others;
  std::vector<char> kept(2, 0);
  {
    Store::Transaction first(*store_, Store::Mode::Write);
    store_->Run("INSERT INTO rows(k) VALUES ('a')");
    // The first joins the batch after 'a' and clashes with it; the second is fine.
    others.emplace_back([&] { kept[0] = Insert("a"); });
    WaitForWriters(1);
    others.emplace_back([&] { kept[1] = Insert("c"); });
    WaitForWriters(2);
    first.Commit();
  }
  for (auto& thread : others) thread.join();
  EXPECT_EQ(kept, (std::vector<char>{0, 1}));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(GroupCommitTest, ARolledBackTransactionLeavesNothingAndOnCommitNeverRuns) {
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

TEST_F(GroupCommitTest, CommittedRowsSurviveReopening) {
  ASSERT_TRUE(Insert("x"));
  store_.reset();
  store_ = std::make_unique<Store>((dir_.path() / "store.sqlite3").string());
  EXPECT_EQ(Keys(), std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace dustup::services::backend::testing
