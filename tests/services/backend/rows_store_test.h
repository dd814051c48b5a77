#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/backend/store.h"

namespace dustup::services::backend::testing {

// A store with a table of keys, `rows`, for the cases of how writes are batched: rows
// committed from many threads, what was kept, and who waits for the writer.
class RowsStoreTest : public ::testing::Test {
 protected:
  // The store goes before whatever the case made it in (a folder, a schema).
  void TearDown() override { store_.reset(); }

  // Commits one row from this thread; false when the store refused it. `parent` fills the
  // row's parent column, where the table has one; each commit is counted in announced_.
  bool Insert(const std::string& key, const char* parent = nullptr) {
    try {
      Store::Transaction transaction(*store_, Store::Mode::Write);
      if (parent == nullptr) {
        store_->Run("INSERT INTO rows(k) VALUES (?)", key);
      } else {
        store_->Run("INSERT INTO rows(k, parent) VALUES (?, ?)", key, parent);
      }
      store_->OnCommit([this] { ++announced_; });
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

  std::unique_ptr<Store> store_;
  std::atomic<int> announced_{0};
};

}  // namespace dustup::services::backend::testing
