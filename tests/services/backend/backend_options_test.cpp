/*
 * Checks how DescribeStore turns a store setting into text fit for an error line, running one
 * comparison over pairs of setting and expected text.
 */
#include "services/backend/backend_options.h"

#include <gtest/gtest.h>

#include <string>

namespace dustup::services::backend {
namespace {

struct ShownStore {
  const char* setting;
  const char* shown;
};

class StoreDescriptionTest : public ::testing::TestWithParam<ShownStore> {};

// A store setting goes into error lines; a PostgreSQL password must not.
TEST_P(StoreDescriptionTest, HidesOnlyThePassword) {
  EXPECT_EQ(BackendOptions::DescribeStore(GetParam().setting), GetParam().shown);
}

// A setting without a password comes back unchanged, whether a file path or a URL with only a user
// name. The mask has to work after the user's colon and in the query, both before another
// parameter and at the end.
INSTANTIATE_TEST_SUITE_P(
    Settings, StoreDescriptionTest,
    ::testing::Values(
        ShownStore{"data/backend.sqlite3", "data/backend.sqlite3"},
        ShownStore{"postgresql://game@db:5432/dustup", "postgresql://game@db:5432/dustup"},
        ShownStore{"postgresql://game:hunter2@db/dustup", "postgresql://game:***@db/dustup"},
        ShownStore{"postgres://game@db/dustup?password=hunter2&sslmode=require",
                   "postgres://game@db/dustup?password=***&sslmode=require"},
        ShownStore{"postgresql://db/dustup?sslmode=require&password=hunter2",
                   "postgresql://db/dustup?sslmode=require&password=***"}));

}  // namespace
}  // namespace dustup::services::backend
