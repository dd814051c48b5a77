#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/services/backend/backend_fixture.h"
#include "tests/services/backend/postgres_schema.h"

namespace dustup::services::backend::testing {

// Several servers on one PostgreSQL database, each with connections of its own, as
// several dustup-server processes have; every case gets an empty schema.
class PostgresServersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string server = PostgresServer();
    if (server.empty()) {
      GTEST_SKIP() << kWithoutPostgres;
    }
    schema_ = std::make_unique<PostgresSchema>(server);
    ASSERT_TRUE(schema_->error().empty()) << schema_->error();
  }

  // One more server on the case's database, with the small title applied.
  std::unique_ptr<BackendCore> Open() {
    BackendOptions options;
    options.database_path = schema_->url();
    options.clock = clock_;
    options.session_secret = std::string(40, 's');
    options.log = [](const std::string&) {};
    auto core = BackendCore::Open(options);
    EXPECT_TRUE(core.ok());
    if (!core.ok()) return nullptr;
    auto content = TitleContentReader::Parse(SmallTitle());
    EXPECT_TRUE(content.ok() && core.value()->ApplyContent(content.value()).ok());
    core.value()->SetEconomy({false, {}});
    return std::move(core).value();
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::unique_ptr<PostgresSchema> schema_;
};

}  // namespace dustup::services::backend::testing
