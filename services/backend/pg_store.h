#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <pqxx/pqxx>

#include "services/backend/sql_dialect.h"

namespace dustup::services::backend {

// One libpqxx connection with the statements prepared on it and the transaction open on
// it now. Errors of PostgreSQL or of the network come out as StoreError.
class PgConnection {
 public:
  explicit PgConnection(const std::string& url);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // A write transaction holds the store's write lock until it ends, across every process
  // on this store, as SQLite's one writer did: read-then-write steps of the features (a
  // balance checked then spent, a name checked then taken) need no retry loop.
  void Begin(bool write);
  void Commit();
  // Ends whatever is open, ignoring failures: used on paths that already failed.
  void Abort() noexcept;

  pqxx::result Execute(const std::string& sql,
                       const std::vector<std::optional<std::string>>& values);
  void ExecuteScript(std::string_view sql);

  std::int64_t ChangedRows() const { return changed_rows_; }

  std::atomic<std::thread::id> owner{};

 private:
  pqxx::dbtransaction& Open();
  void Connect();
  void StartTransaction(bool write);

  std::string url_;
  std::unique_ptr<pqxx::connection> connection_;
  std::unique_ptr<pqxx::dbtransaction> transaction_;
  std::unordered_map<std::string, std::string> prepared_;  // SQL text → statement name
  std::int64_t changed_rows_ = 0;
};

// One statement on a PostgreSQL connection: the SQL is rewritten and run at the first
// Step, once every parameter is bound, and its rows are read from the whole result.
class PgStatement {
 public:
  PgStatement(PgConnection& connection, std::string_view sql);

  void Bind(int index, ParameterKind kind, std::optional<std::string> value);
  bool Step();
  void Run();

  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;

 private:
  void Execute();
  pqxx::field Field(int column) const;

  PgConnection& connection_;
  std::string sql_;
  std::vector<ParameterKind> kinds_;
  std::vector<std::optional<std::string>> values_;
  std::optional<pqxx::result> result_;
  std::int64_t row_ = -1;
};

// The connections of a store in PostgreSQL: one writer (writes take a lock across
// processes anyway) and a small pool of readers.
class PgEngine {
 public:
  explicit PgEngine(std::string url);

  PgConnection& Writer() { return *writer_; }
  PgConnection* TakeReader();
  void GiveBackReader(PgConnection* connection);
  // The connection this thread's transaction runs on, or null.
  PgConnection* Current();

 private:
  std::string url_;
  std::unique_ptr<PgConnection> writer_;
  std::mutex readers_mutex_;
  std::condition_variable reader_free_;
  std::vector<std::unique_ptr<PgConnection>> readers_;
  std::vector<PgConnection*> free_readers_;
};

// True for a store setting that names a PostgreSQL database rather than a file.
bool IsPostgresUrl(std::string_view setting);

}  // namespace dustup::services::backend
