/*
 * Runs the backend's transactions on SQLite or, when pg_ is set, hands the same steps to a
 * PostgreSQL engine. A Transaction claims a connection by writing its thread id into owner, and
 * Prepare, Execute and ChangedRows find the connection again through that id, so they work only on
 * the thread that opened the transaction. Writers take turns under writer_mutex_ and join an open
 * batch as savepoints; one that finds nobody waiting commits for all. Commit then releases the
 * lock and waits on group_ until its batch is durable. File readers draw from a small pool
 * instead.
 */
#include "services/backend/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "services/backend/pg_store.h"

namespace dustup::services::backend {
namespace {

// Player data lives in this file; nobody but the server's own user should read it.
void CreatePrivateFile(const std::string& path) {
  std::filesystem::path file(path);
  if (file.has_parent_path()) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
  }
  // O_EXCL leaves an existing file and its permissions alone. A new one gets mode 0600 here,
  // before SQLite opens it, because SQLite would otherwise create it with wider permissions.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt, bool* in_use)
    : db_(db), stmt_(stmt), in_use_(in_use) {}

Statement::Statement(std::unique_ptr<PgStatement> pg) : pg_(std::move(pg)) {}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), in_use_(other.in_use_), pg_(std::move(other.pg_)) {
  // The source must forget the statement, or both destructors would release it and the second
  // could free a cache slot that is already in use again.
  other.stmt_ = nullptr;
  other.in_use_ = nullptr;
}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  if (in_use_ != nullptr) {
    // A cached statement goes back to its slot rewound, because an unfinished SELECT would keep
    // its read open, and with its bindings cleared, because a reset alone keeps the old values.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *in_use_ = false;
  } else {
    sqlite3_finalize(stmt_);
  }
}

void Statement::Check(int rc) const {
  if (rc != SQLITE_OK) throw StoreError(sqlite3_errmsg(db_));
}

Statement& Statement::Bind(int index, std::int64_t value) {
  if (pg_) {
    pg_->Bind(index, ParameterKind::Integer, std::to_string(value));
    return *this;
  }
  Check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  if (pg_) {
    char text[32];
    // Seventeen significant digits give back the same double when parsed: 0.1 is sent as
    // 0.10000000000000001. The longest result has 24 characters and fits the buffer.
    std::snprintf(text, sizeof text, "%.17g", value);
    pg_->Bind(index, ParameterKind::Real, std::string(text));
    return *this;
  }
  Check(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
  if (pg_) {
    pg_->Bind(index, ParameterKind::Text, std::string(value));
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may go away before the
  // statement is stepped.
  Check(
      sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::Bind(int index, std::nullptr_t) {
  if (pg_) {
    pg_->Bind(index, ParameterKind::Null, std::nullopt);
    return *this;
  }
  Check(sqlite3_bind_null(stmt_, index));
  return *this;
}

Statement& Statement::Bind(int index, const std::optional<std::int64_t>& value) {
  return value ? Bind(index, *value) : Bind(index, nullptr);
}

bool Statement::Step() {
  if (pg_) return pg_->Step();
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw StoreError(sqlite3_errmsg(db_));
}

void Statement::Run() {
  if (pg_) {
    pg_->Run();
    return;
  }
  while (Step()) {
  }
}

std::int64_t Statement::Int(int column) const {
  if (pg_) return pg_->Int(column);
  return sqlite3_column_int64(stmt_, column);
}

std::string Statement::Text(int column) const {
  if (pg_) return pg_->Text(column);
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  // SQL NULL and an empty string both come back as empty; IsNull tells them apart. The length
  // below comes from SQLite, so text with a zero byte inside is not cut short.
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Statement::IsNull(int column) const {
  if (pg_) return pg_->IsNull(column);
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// One connection: its handle, its prepared statements and the thread using it now.
struct StoreConnection {
  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };

  StoreConnection(const std::string& path, bool in_memory, bool reader) {
    // NOMUTEX drops SQLite's own locking on the connection, so only one thread at a time may use
    // it; the writer lock and the reader pool see to that.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      std::string message = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      db = nullptr;
      throw StoreError("cannot open the backend store: " + message);
    }
    try {
      Configure(in_memory, reader);
    } catch (...) {
      sqlite3_close(db);
      db = nullptr;
      throw;
    }
  }

  ~StoreConnection() {
    for (auto& [sql, cached] : cache) sqlite3_finalize(cached.stmt);
    sqlite3_close(db);
  }

  StoreConnection(const StoreConnection&) = delete;
  StoreConnection& operator=(const StoreConnection&) = delete;

  void Configure(bool in_memory, bool reader) {
    sqlite3_busy_timeout(db, 5000);
    Execute("PRAGMA foreign_keys = ON");
    // Readers need no journal setting: WAL mode is stored in the database file, and the writer
    // connection has set it before the first reader is opened.
    if (reader) {
      Execute("PRAGMA query_only = ON");
      return;
    }
    if (!in_memory) {
      // WAL lets the admin tool read while the server writes. Commits are not flushed
      // one by one: the store flushes the log once per group of commits, before any of
      // them is acknowledged, so a commit still survives a power cut once it is answered.
      Statement mode = Prepare("PRAGMA journal_mode = WAL");
      if (!mode.Step() || mode.Text(0) != "wal") throw StoreError("the store refused WAL mode");
    }
    Execute(in_memory ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
  }

  Statement Prepare(std::string_view sql) {
    // The returned Statement can keep a pointer to this slot's in_use flag. The pointer stays
    // valid while other texts are added, because unordered_map does not move its elements when it
    // grows.
    CachedStatement& cached = cache[std::string(sql)];
    if (cached.stmt != nullptr && !cached.in_use) {
      cached.in_use = true;
      return Statement(db, cached.stmt, &cached.in_use);
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
        SQLITE_OK) {
      throw StoreError(sqlite3_errmsg(db));
    }
    if (cached.stmt == nullptr) {
      cached.stmt = stmt;
      cached.in_use = true;
      return Statement(db, stmt, &cached.in_use);
    }
    // The cached copy is busy (a nested query of the same text): use a private one.
    return Statement(db, stmt, nullptr);
  }

  // One statement, prepared once.
  void Run(std::string_view sql) { Prepare(sql).Run(); }

  void Execute(std::string_view sql) {
    char* message = nullptr;
    std::string text(sql);
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string error = message ? message : "unknown SQLite error";
      sqlite3_free(message);
      throw StoreError(error);
    }
  }

  // Rolls back whatever is open, ignoring failures: used on paths that already failed.
  void RollBackAll() {
    if (sqlite3_get_autocommit(db) != 0) return;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  bool InTransaction() const { return sqlite3_get_autocommit(db) == 0; }

  sqlite3* db = nullptr;
  std::unordered_map<std::string, CachedStatement> cache;
  std::atomic<std::thread::id> owner{};
};

namespace {

// Bounds how long the first writer of a batch waits under a steady stream of writers.
constexpr int kMaxBatchMembers = 256;
constexpr std::size_t kMaxReaders = 8;

bool HeldByThisThread(const StoreConnection& connection) {
  return connection.owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}  // namespace

Store::Store(const std::string& path) : path_(path), in_memory_(path == kInMemory) {
  group_ = std::make_unique<GroupCommit>([this] { return FlushLog(); });
  if (IsPostgresUrl(path)) {
    pg_ = std::make_unique<PgEngine>(path);
    return;
  }
  if (!in_memory_) CreatePrivateFile(path);
  writer_ = std::make_unique<StoreConnection>(path, in_memory_, false);
}

Store::~Store() {
  pg_.reset();
  if (writer_) writer_->RollBackAll();
  readers_.clear();
  writer_.reset();
  if (log_fd_ >= 0) ::close(log_fd_);
}

bool Store::WriterHeldHere() const {
  if (pg_) return pg_->Writer().owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
  return HeldByThisThread(*writer_);
}

bool Store::FlushLog() {
  if (in_memory_ || pg_) return true;
  // Every commit since the last flush is in the write-ahead log (the store file itself
  // is only written by checkpoints, which flush on their own).
  if (log_fd_ < 0) log_fd_ = ::open((path_ + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
  const bool flushed = log_fd_ >= 0 && ::fdatasync(log_fd_) == 0;
  // The members' callbacks have already run by now, so memory beside the store may hold changes
  // that did not reach the disk.
  if (!flushed && batch_lost_) batch_lost_();
  return flushed;
}

StoreConnection& Store::Current() {
  if (HeldByThisThread(*writer_)) return *writer_;
  std::lock_guard<std::mutex> lock(readers_mutex_);
  for (auto& reader : readers_) {
    if (HeldByThisThread(*reader)) return *reader;
  }
  throw StoreError("the store was used outside a transaction");
}

const StoreConnection& Store::Current() const { return const_cast<Store*>(this)->Current(); }

namespace {

// The PostgreSQL connection of this thread's transaction; throws outside one.
PgConnection& CurrentPostgres(PgEngine& engine) {
  PgConnection* connection = engine.Current();
  if (connection == nullptr) throw StoreError("the store was used outside a transaction");
  return *connection;
}

}  // namespace

Statement Store::Prepare(std::string_view sql) {
  if (pg_) return Statement(std::make_unique<PgStatement>(CurrentPostgres(*pg_), sql));
  return Current().Prepare(sql);
}

void Store::Execute(std::string_view sql) {
  if (pg_) {
    CurrentPostgres(*pg_).ExecuteScript(sql);
    return;
  }
  Current().Execute(sql);
}

std::int64_t Store::ChangedRows() const {
  if (pg_) return CurrentPostgres(*pg_).ChangedRows();
  return sqlite3_changes64(Current().db);
}

void Store::OnCommit(std::function<void()> applied) {
  if (!WriterHeldHere()) throw StoreError("OnCommit outside a write transaction");
  pending_applied_.push_back(std::move(applied));
}

void Store::SetBatchLostListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(writer_mutex_);
  batch_lost_ = std::move(listener);
}

Store::Counters Store::Count() const {
  Counters counters;
  {
    std::lock_guard<std::mutex> lock(writer_mutex_);
    counters.transactions = transactions_;
    counters.batches = batches_;
  }
  counters.flushes = group_->Flushes();
  return counters;
}

StoreConnection* Store::TakeReader() {
  std::unique_lock<std::mutex> lock(readers_mutex_);
  // A connection is opened only when none is free and fewer than 8 exist; otherwise the thread
  // waits, and the loop checks again after waking because another thread may have been faster.
  while (free_readers_.empty()) {
    if (readers_.size() < kMaxReaders) {
      readers_.push_back(std::make_unique<StoreConnection>(path_, false, true));
      free_readers_.push_back(readers_.back().get());
      break;
    }
    reader_free_.wait(lock);
  }
  StoreConnection* reader = free_readers_.back();
  free_readers_.pop_back();
  reader->owner = std::this_thread::get_id();
  return reader;
}

void Store::GiveBackReader(StoreConnection* connection) {
  {
    std::lock_guard<std::mutex> lock(readers_mutex_);
    connection->owner = std::thread::id();
    free_readers_.push_back(connection);
  }
  reader_free_.notify_one();
}

// Under the writer's lock.
void Store::CloseBatch() {
  try {
    // A COMMIT that fails takes the batch down for every member, including those whose Commit call
    // is already waiting in WaitDurable.
    CommitWriter();
  } catch (const StoreError&) {
    LoseBatch();
    return;
  }
  ++batches_;
  batch_open_ = false;
  group_->Committed(batch_);
}

// Under the writer's lock: the batch's SQLite transaction is gone, and with it every
// member's changes; its members are told so rather than acknowledged.
void Store::LoseBatch() {
  RollBackWriter();
  batch_open_ = false;
  group_->Failed(batch_);
  if (batch_members_ > 0 && batch_lost_) batch_lost_();
}

// Under the writer's lock: the first member of a batch opens it.
void Store::StartMember(bool new_batch) {
  if (pg_) {
    if (new_batch) {
      pg_->Writer().BeginBatch();
    } else {
      pg_->Writer().BeginMember();
    }
    return;
  }
  // IMMEDIATE takes SQLite's write lock at once, so waiting for another process happens here and
  // not halfway through a member's work. The savepoint name can be reused because a member's
  // savepoint is released or undone before the next one starts.
  if (new_batch) writer_->Run("BEGIN IMMEDIATE");
  writer_->Run("SAVEPOINT member");
}

void Store::KeepMember() {
  if (pg_) {
    pg_->Writer().ReleaseMember();
  } else {
    writer_->Run("RELEASE member");
  }
}

// Under the writer's lock; false when the batch itself is gone (SQLite rolled it back on
// a full disk or an I/O error, or PostgreSQL's connection broke).
bool Store::UndoMember() {
  if (!WriterInTransaction()) return false;
  try {
    if (pg_) {
      pg_->Writer().UndoMember();
    } else {
      // ROLLBACK TO undoes the changes but leaves the savepoint itself on the stack; RELEASE
      // removes it, so the next member starts level with the batch.
      writer_->Run("ROLLBACK TO member");
      writer_->Run("RELEASE member");
    }
  } catch (const StoreError&) {
    return false;
  }
  return true;
}

void Store::CommitWriter() {
  if (pg_) {
    pg_->Writer().CommitBatch();
  } else {
    writer_->Run("COMMIT");
  }
}

void Store::RollBackWriter() noexcept {
  if (pg_) {
    pg_->Writer().Abort();
  } else {
    writer_->RollBackAll();
  }
}

bool Store::WriterInTransaction() const {
  return pg_ ? pg_->Writer().InTransaction() : writer_->InTransaction();
}

std::uint64_t Store::RoundTrips() const { return pg_ ? pg_->RoundTrips() : 0; }

Store::Transaction::Transaction(Store& store, Mode mode) : store_(store), mode_(mode) {
  // Checked before locking, because a thread that already holds writer_mutex_ must not lock it a
  // second time.
  if (store_.WriterHeldHere()) throw StoreError("a transaction inside a transaction");
  // In-memory reads go through the writer, because a second connection to ":memory:" would open a
  // separate, empty database.
  if (mode_ == Mode::Write || (store_.in_memory_ && !store_.pg_)) {
    BeginWrite();
  } else {
    BeginRead();
  }
}

void Store::Transaction::BeginWrite() {
  // Counted before blocking, so the current holder sees in EndWrite that someone can join and
  // leaves the batch open for them.
  ++store_.waiting_writers_;
  lock_ = std::unique_lock<std::mutex>(store_.writer_mutex_);
  --store_.waiting_writers_;
  if (store_.pg_) {
    pg_connection_ = &store_.pg_->Writer();
    pg_connection_->owner = std::this_thread::get_id();
  } else {
    connection_ = store_.writer_.get();
    connection_->owner = std::this_thread::get_id();
  }
  try {
    if (mode_ != Mode::Write) {
      // An in-memory store reads on its only connection; no batch is ever left open there.
      connection_->Run("BEGIN DEFERRED");
      return;
    }
    const bool new_batch = !store_.batch_open_;
    store_.StartMember(new_batch);
    if (new_batch) {
      store_.batch_open_ = true;
      ++store_.batch_;
      store_.batch_members_ = 0;
    }
  } catch (...) {
    EndWrite(false);
    throw;
  }
}

void Store::Transaction::BeginRead() {
  if (store_.pg_) {
    pg_connection_ = store_.pg_->TakeReader();
    try {
      pg_connection_->BeginRead(mode_ == Mode::SingleRead);
    } catch (...) {
      store_.pg_->GiveBackReader(pg_connection_);
      throw;
    }
    return;
  }
  connection_ = store_.TakeReader();
  try {
    connection_->Run("BEGIN DEFERRED");
  } catch (...) {
    store_.GiveBackReader(connection_);
    throw;
  }
}

void Store::Transaction::EndRead() {
  if (store_.pg_) {
    store_.pg_->GiveBackReader(pg_connection_);
  } else {
    // A read has nothing to keep, so rolling back ends it and lets go of its snapshot before the
    // connection returns to the pool.
    connection_->RollBackAll();
    store_.GiveBackReader(connection_);
  }
}

// Under the writer's lock. keep: the member's savepoint was released into the batch.
void Store::Transaction::EndWrite(bool keep) {
  if (mode_ != Mode::Write) {
    connection_->RollBackAll();
  } else {
    if (!keep) {
      // Callbacks of an undone member must not run, nor be left for the next one. If the savepoint
      // cannot be undone, the whole batch is given up through LoseBatch, earlier members included.
      store_.pending_applied_.clear();
      if (store_.batch_open_ && !store_.UndoMember()) store_.LoseBatch();
    }
    // Say A opens batch 1 while B and C wait. A sees two waiting and B sees one, so both leave the
    // batch open; C sees none and commits for all three. At 256 members the batch is closed even
    // with writers waiting.
    const bool last = store_.in_memory_ || store_.waiting_writers_.load() == 0 ||
                      store_.batch_members_ >= kMaxBatchMembers;
    if (store_.batch_open_ && last) {
      // Zero means every member was undone, so there is nothing to commit and nobody waits for
      // this batch.
      if (store_.batch_members_ == 0) {
        store_.RollBackWriter();
        store_.batch_open_ = false;
      } else {
        store_.CloseBatch();
      }
    }
  }
  // Cleared before unlocking: afterwards the next writer may already have put its own id there.
  if (connection_ != nullptr) connection_->owner = std::thread::id();
  if (pg_connection_ != nullptr) pg_connection_->owner = std::thread::id();
  lock_.unlock();
}

Store::Transaction::~Transaction() {
  if (!open_) return;
  if (mode_ != Mode::Write && !(store_.in_memory_ && !store_.pg_)) {
    EndRead();
    return;
  }
  EndWrite(false);
}

void Store::Transaction::Commit() {
  if (mode_ != Mode::Write) {
    if (store_.in_memory_ && !store_.pg_) {
      EndWrite(false);
    } else {
      EndRead();
    }
    open_ = false;
    return;
  }
  try {
    store_.KeepMember();
  } catch (...) {
    // EndWrite runs here, so the destructor must not run it again on a lock already released.
    open_ = false;
    EndWrite(false);
    throw;
  }
  ++store_.batch_members_;
  ++store_.transactions_;
  std::vector<std::function<void()>> applied;
  applied.swap(store_.pending_applied_);
  // Copied under the lock: once it is released, another writer may open the next batch and raise
  // batch_.
  const std::uint64_t batch = store_.batch_;
  open_ = false;
  // Run under the writer lock, so memory follows the order in which members joined the store. This
  // is still before the batch's own COMMIT; if that fails, LoseBatch tells the listener.
  for (auto& apply : applied) {
    try {
      apply();
    } catch (...) {
      // Memory beside the store missed a change: have it rebuilt from the store.
      if (store_.batch_lost_) store_.batch_lost_();
    }
  }
  EndWrite(true);
  // Waits without the writer lock, so others can join or commit meanwhile. The batch may still be
  // open here; whichever writer closes it also settles the outcome for this one.
  if (!store_.group_->WaitDurable(batch)) {
    throw StoreError("the store could not make the write durable");
  }
}

}  // namespace dustup::services::backend
