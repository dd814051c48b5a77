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
// it now. Errors of PostgreSQL or of the network come out as StoreError. Transactions are
// begun and ended by hand on one session object, so the statements that open a batch go
// in one round trip; a connection that broke is never reopened behind the store's back
// (that would run the rest of a batch outside it), only by the next Begin.
class PgConnection {
 public:
  explicit PgConnection(const std::string& url);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // A read in a snapshot of its own; single: the read is one statement, which needs no
  // transaction around it (it has a snapshot of its own anyway).
  void BeginRead(bool single);
  void EndRead() noexcept;

  // A batch of write transactions, each in a savepoint of its own. The batch holds the
  // store's write lock until it ends, across every process on this store, as SQLite's
  // one writer did: read-then-write steps of the features (a balance checked then spent,
  // a name checked then taken) need no retry loop.
  void BeginBatch();
  void BeginMember();
  // Keeps the member's changes in the batch; told to PostgreSQL with the next statement
  // that goes anyway.
  void ReleaseMember();
  void UndoMember();
  // Throws when PostgreSQL did not commit the batch.
  void CommitBatch();
  // Ends whatever is open, ignoring failures: used on paths that already failed.
  void Abort() noexcept;
  // False once the batch is gone with its connection.
  bool InTransaction() const;

  pqxx::result Execute(std::string_view sql, const std::vector<ParameterKind>& kinds,
                       const std::vector<std::optional<std::string>>& values);
  void ExecuteScript(std::string_view sql);

  std::int64_t ChangedRows() const { return changed_rows_; }
  // Round trips to the server so far, for the benchmarks' account of where time goes.
  std::uint64_t RoundTrips() const { return round_trips_.load(std::memory_order_relaxed); }

  std::atomic<std::thread::id> owner{};

 private:
  pqxx::nontransaction& Open();
  pqxx::result Send(const std::string& sql);
  void Connect();
  void Started();
  const std::string& PreparedName(std::string_view sql, const std::vector<ParameterKind>& kinds);

  std::string url_;
  std::unique_ptr<pqxx::connection> connection_;
  std::unique_ptr<pqxx::nontransaction> session_;
  bool in_transaction_ = false;
  bool release_pending_ = false;
  bool failed_ = false;  // a statement failed since the member (or read) began
  bool single_ = false;
  int statements_ = 0;
  // SQLite's text with its parameters' kinds → the prepared statement's name.
  std::unordered_map<std::string, std::string> prepared_;
  std::int64_t changed_rows_ = 0;
  std::atomic<std::uint64_t> round_trips_{0};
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

// The connections of a store in PostgreSQL: one writer (its batches take a lock across
// processes anyway) and a small pool of readers.
class PgEngine {
 public:
  explicit PgEngine(std::string url);

  PgConnection& Writer() { return *writer_; }
  PgConnection* TakeReader();
  void GiveBackReader(PgConnection* connection);
  // The connection this thread's transaction runs on, or null.
  PgConnection* Current();
  // Round trips of every connection so far.
  std::uint64_t RoundTrips();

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
