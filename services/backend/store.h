#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace dustup::services::backend {

// Raised inside the core when SQLite fails; BackendCore turns it into an InternalError
// result, so it never leaves the component.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One prepared statement, valid while the transaction it was made in is open.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt, bool* in_use);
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

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool* in_use_;  // the cache slot's flag; null for a statement this object owns
};

// The SQLite file (or in-memory database) behind the backend. All access goes through a
// Transaction, which also serialises the threads of one process; other processes (the
// admin tool) wait on SQLite's own lock.
class Store {
 public:
  static constexpr std::string_view kInMemory = ":memory:";

  // Opens or creates the database; throws StoreError when it cannot.
  explicit Store(const std::string& path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  enum class Mode { Read, Write };

  class Transaction {
   public:
    Transaction(Store& store, Mode mode);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // A write is acknowledged only after this returns; it throws when SQLite refuses.
    void Commit();

   private:
    Store& store_;
    std::unique_lock<std::mutex> lock_;
    bool open_ = true;
  };

  // Only inside a Transaction.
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

  bool InMemory() const { return in_memory_; }

 private:
  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };

  void Configure();

  sqlite3* db_ = nullptr;
  bool in_memory_ = false;
  std::mutex mutex_;
  std::unordered_map<std::string, CachedStatement> cache_;
};

}  // namespace dustup::services::backend
