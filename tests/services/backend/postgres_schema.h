#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "services/backend/store.h"

namespace dustup::services::backend::testing {

// The cases of a run with DUSTUP_TEST_STORE=postgres use PostgreSQL.
inline bool PostgresRun() {
  const char* store = std::getenv("DUSTUP_TEST_STORE");
  return store != nullptr && std::string(store) == "postgres";
}

// What a PostgreSQL case says when it skips; ctest's PostgreSQL runs look for it.
inline constexpr const char* kWithoutPostgres =
    "a PostgreSQL case: set DUSTUP_TEST_POSTGRES to a connection string "
    "(scripts/postgres_cluster.sh start prints one) to run it";

// The database those cases use; empty when none was given.
inline std::string PostgresServer() {
  const char* server = std::getenv("DUSTUP_TEST_POSTGRES");
  return server == nullptr ? std::string() : std::string(server);
}

// A schema of its own in a PostgreSQL database, dropped with the object, so cases run
// side by side on one server each see an empty store.
class PostgresSchema {
 public:
  explicit PostgresSchema(const std::string& server) : server_(server) {
    std::random_device random;
    name_ = "dustup_test_" + std::to_string(random()) + "_" + std::to_string(random());
    Run("CREATE SCHEMA " + name_);
    url_ = server + (server.find('?') == std::string::npos ? "?" : "&") +
           "options=-csearch_path%3D" + name_ + "&application_name=" + name_;
  }
  ~PostgresSchema() {
    if (error_.empty()) Run("DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
  }
  PostgresSchema(const PostgresSchema&) = delete;
  PostgresSchema& operator=(const PostgresSchema&) = delete;

  // A store setting for this schema.
  const std::string& url() const { return url_; }
  // The schema's name, also the application name of the connections to it.
  const std::string& name() const { return name_; }
  // Why the schema could not be made; empty when it was.
  const std::string& error() const { return error_; }

  // Ends every connection of that application name, as a restarted database or a dropped
  // network would; how many were ended, or -1 when the database could not be asked.
  std::int64_t HangUp(const std::string& application_name) const {
    try {
      Store admin(server_);
      Store::Transaction transaction(admin, Store::Mode::Write);
      Statement ended = admin.Query(
          "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
          "WHERE application_name = ?",
          application_name);
      const std::int64_t count = ended.Step() ? ended.Int(0) : -1;
      transaction.Commit();
      return count;
    } catch (const std::exception&) {
      return -1;
    }
  }

 private:
  void Run(const std::string& sql) {
    try {
      Store store(server_);
      Store::Transaction transaction(store, Store::Mode::Write);
      store.Execute(sql);
      transaction.Commit();
    } catch (const std::exception& problem) {
      error_ = std::string("PostgreSQL at DUSTUP_TEST_POSTGRES: ") + problem.what();
    }
  }

  std::string server_;
  std::string name_;
  std::string url_;
  std::string error_;
};

}  // namespace dustup::services::backend::testing
