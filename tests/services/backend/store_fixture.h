#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "services/backend/schema.h"
#include "services/backend/store.h"
#include "tests/services/backend/postgres_schema.h"

namespace dustup::services::backend::testing {

// A bare in-memory store at the current schema, for the features' own classes when a test
// needs a state the public operations cannot make; in a run with DUSTUP_TEST_STORE set to
// "postgres", a schema of its own in DUSTUP_TEST_POSTGRES's database.
class StoreFixture : public ::testing::Test {
 protected:
  StoreFixture() : postgres_(MaybeSchema()), owned_(OpenStore()), store_(*owned_) {}

  void SetUp() override {
    if (PostgresRun() && PostgresServer().empty()) {
      GTEST_SKIP() << kWithoutPostgres;
    }
    if (postgres_) {
      ASSERT_TRUE(postgres_->error().empty()) << postgres_->error();
    }
    Schema::Migrate(store_);
  }

  void Execute(const std::string& sql) {
    Store::Transaction transaction(store_, Store::Mode::Write);
    store_.Execute(sql);
    transaction.Commit();
  }

  void AddAccount(const std::string& player_id) {
    Execute("INSERT INTO accounts(player_id, created_at) VALUES ('" + player_id + "', 0)");
  }

  static std::unique_ptr<PostgresSchema> MaybeSchema() {
    if (!PostgresRun() || PostgresServer().empty()) return nullptr;
    return std::make_unique<PostgresSchema>(PostgresServer());
  }

  std::unique_ptr<Store> OpenStore() const {
    if (postgres_ && postgres_->error().empty()) return std::make_unique<Store>(postgres_->url());
    return std::make_unique<Store>(std::string(Store::kInMemory));
  }

  std::unique_ptr<PostgresSchema> postgres_;
  std::unique_ptr<Store> owned_;
  Store& store_;
};

}  // namespace dustup::services::backend::testing
