#pragma once

#include <gtest/gtest.h>

#include <string>

#include "services/backend/schema.h"
#include "services/backend/store.h"

namespace dustup::services::backend::testing {

// A bare in-memory store at the current schema, for the features' own classes when a test
// needs a state the public operations cannot make.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { Schema::Migrate(store_); }

  void Execute(const std::string& sql) {
    Store::Transaction transaction(store_, Store::Mode::Write);
    store_.Execute(sql);
    transaction.Commit();
  }

  void AddAccount(const std::string& player_id) {
    Execute("INSERT INTO accounts(player_id, created_at) VALUES ('" + player_id + "', 0)");
  }

  Store store_{std::string(Store::kInMemory)};
};

}  // namespace dustup::services::backend::testing
