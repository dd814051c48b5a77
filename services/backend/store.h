#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/backend/group_commit.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dustup::services::backend {

class PgStatement;
class PgEngine;
class PgConnection;

// Raised inside the core when the database fails; BackendCore turns it into an InternalError
// result, so it never leaves the component.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One prepared statement, valid while the transaction it was made in is open.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt, bool* in_use);
  explicit Statement(std::unique_ptr<PgStatement> pg);
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, double value);
  Statement& Bind(int index, std::string_view value);
  Statement& Bind(int index, const std::string& value) {
    return Bind(index, std::string_view(value));
  }
  Statement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
  Statement& Bind(int index, std::nullptr_t);
  Statement& Bind(int index, const std::optional<std::int64_t>& value);

  template <typename... Args>
  Statement& BindAll(const Args&... args) {
    int index = 1;
    (Bind(index++, args), ...);
    return *this;
  }

  // True while a row is available.
  bool Step();
  // Runs to completion, for statements that return no rows.
  void Run();

  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;

 private:
  void Check(int rc) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool* in_use_ = nullptr;  // the cache slot's flag; null for a statement this object owns
  std::unique_ptr<PgStatement> pg_;  // set instead of the above on PostgreSQL
};

// One SQLite connection with its prepared statements (store.cpp).
struct StoreConnection;

// The SQLite file (or in-memory database) behind the backend. All access goes through a
// Transaction; other processes (the admin tool) wait on SQLite's own lock.
//
// On a file, writes are committed in groups: the write transactions that arrive while
// another is running join one SQLite transaction (each in a savepoint of its own, so a
// failing one is undone alone), which is committed when nobody else is waiting, and the
// file is then flushed once for every batch committed so far. A writer's Commit returns
// only once its batch is on stable storage. Reads run on connections of their own and
// see only committed batches. An in-memory store has one connection and no batches.
//
// A setting that starts with "postgresql://" (or "postgres://") names a PostgreSQL
// database instead. The features' SQL is rewritten for it and writes are batched the same
// way: one PostgreSQL transaction per batch, a savepoint per member, one COMMIT (durable
// when it returns) for all of them. A batch holds a lock that serialises writers across
// every process on that database; reads run on a pool of connections in snapshots of
// their own, and a read of one statement runs without a transaction around it.
class Store {
 public:
  static constexpr std::string_view kInMemory = ":memory:";

  // Opens or creates the database (a file, kInMemory, or a PostgreSQL URL); throws
  // StoreError when it cannot.
  explicit Store(const std::string& path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // SingleRead: a read of exactly one statement (a second one throws), which PostgreSQL
  // runs without BEGIN and COMMIT around it.
  enum class Mode { Read, SingleRead, Write };

  class Transaction {
   public:
    Transaction(Store& store, Mode mode);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // A write is acknowledged only after this returns: its batch is durable. It throws
    // when SQLite or the disk refuses, and then nothing of this transaction is kept.
    void Commit();

   private:
    void BeginWrite();
    void BeginRead();
    void EndRead();
    void EndWrite(bool keep);

    Store& store_;
    Mode mode_;
    StoreConnection* connection_ = nullptr;
    PgConnection* pg_connection_ = nullptr;
    std::unique_lock<std::mutex> lock_;
    bool open_ = true;
  };

  // Only inside a Transaction, on the thread that holds it.
  Statement Prepare(std::string_view sql);
  void Execute(std::string_view sql);
  std::int64_t ChangedRows() const;

  template <typename... Args>
  Statement Query(std::string_view sql, const Args&... args) {
    Statement statement = Prepare(sql);
    statement.BindAll(args...);
    return statement;
  }

  template <typename... Args>
  void Run(std::string_view sql, const Args&... args) {
    Query(sql, args...).Run();
  }

  // Inside a write transaction: runs once this transaction's changes are part of the
  // store, in the order the transactions committed; never when it is rolled back.
  void OnCommit(std::function<void()> applied);
  // Told when a whole batch was lost after its members' OnCommit calls had run (the
  // disk refused the commit), so memory kept beside the store can be rebuilt.
  void SetBatchLostListener(std::function<void()> listener);

  bool InMemory() const { return in_memory_; }
  bool OnPostgres() const { return pg_ != nullptr; }

  struct Counters {
    std::uint64_t transactions = 0;  // write transactions committed
    std::uint64_t batches = 0;       // SQLite or PostgreSQL commits
    std::uint64_t flushes = 0;       // flushes of the file to stable storage (on
                                     // PostgreSQL, rounds of acknowledging batches)
  };
  Counters Count() const;
  // Statements and commands sent to PostgreSQL so far (0 on SQLite).
  std::uint64_t RoundTrips() const;
  // Writers blocked waiting for the write connection.
  int WaitingWriters() const { return waiting_writers_.load(); }

 private:
  StoreConnection& Current();
  const StoreConnection& Current() const;
  StoreConnection* TakeReader();
  void GiveBackReader(StoreConnection* connection);
  void CloseBatch();
  void LoseBatch();
  void StartMember(bool new_batch);
  void KeepMember();
  bool UndoMember();
  void CommitWriter();
  void RollBackWriter() noexcept;
  bool WriterInTransaction() const;
  bool FlushLog();

  bool WriterHeldHere() const;

  std::string path_;
  bool in_memory_ = false;
  std::unique_ptr<PgEngine> pg_;
  std::unique_ptr<StoreConnection> writer_;
  mutable std::mutex writer_mutex_;
  std::atomic<int> waiting_writers_{0};
  // Guarded by writer_mutex_.
  bool batch_open_ = false;
  std::uint64_t batch_ = 0;
  int batch_members_ = 0;
  std::vector<std::function<void()>> pending_applied_;
  std::function<void()> batch_lost_;
  std::uint64_t transactions_ = 0;
  std::uint64_t batches_ = 0;

  std::mutex readers_mutex_;
  std::condition_variable reader_free_;
  std::vector<std::unique_ptr<StoreConnection>> readers_;
  std::vector<StoreConnection*> free_readers_;

  int log_fd_ = -1;
  std::unique_ptr<GroupCommit> group_;
};

}  // namespace dustup::services::backend
