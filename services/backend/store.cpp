#include "services/backend/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

namespace dustup::services::backend {
namespace {

// Player data lives in this file; nobody but the server's own user should read it.
void CreatePrivateFile(const std::string& path) {
  std::filesystem::path file(path);
  if (file.has_parent_path()) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt, bool* in_use)
    : db_(db), stmt_(stmt), in_use_(in_use) {}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), in_use_(other.in_use_) {
  other.stmt_ = nullptr;
  other.in_use_ = nullptr;
}

Statement::~Statement() {
  if (stmt_ == nullptr) return;
  if (in_use_ != nullptr) {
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
  Check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  Check(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
  Check(
      sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::Bind(int index, std::nullptr_t) {
  Check(sqlite3_bind_null(stmt_, index));
  return *this;
}

Statement& Statement::Bind(int index, const std::optional<std::int64_t>& value) {
  return value ? Bind(index, *value) : Bind(index, nullptr);
}

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw StoreError(sqlite3_errmsg(db_));
}

void Statement::Run() {
  while (Step()) {
  }
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Store::Store(const std::string& path) : in_memory_(path == kInMemory) {
  if (!in_memory_) CreatePrivateFile(path);
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open the backend store: " + message);
  }
  Configure();
}

Store::~Store() {
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  sqlite3_close(db_);
}

void Store::Configure() {
  sqlite3_busy_timeout(db_, 5000);
  Execute("PRAGMA foreign_keys = ON");
  if (!in_memory_) {
    // WAL lets the admin tool read while the server writes; FULL makes a commit survive
    // a power cut, not only a crash of the process, before we acknowledge it.
    Statement mode = Prepare("PRAGMA journal_mode = WAL");
    if (!mode.Step() || mode.Text(0) != "wal") throw StoreError("the store refused WAL mode");
  }
  Execute("PRAGMA synchronous = FULL");
}

Statement Store::Prepare(std::string_view sql) {
  CachedStatement& cached = cache_[std::string(sql)];
  if (cached.stmt != nullptr && !cached.in_use) {
    cached.in_use = true;
    return Statement(db_, cached.stmt, &cached.in_use);
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    throw StoreError(sqlite3_errmsg(db_));
  }
  if (cached.stmt == nullptr) {
    cached.stmt = stmt;
    cached.in_use = true;
    return Statement(db_, stmt, &cached.in_use);
  }
  // The cached copy is busy (a nested query of the same text): use a private one.
  return Statement(db_, stmt, nullptr);
}

void Store::Execute(std::string_view sql) {
  char* message = nullptr;
  std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = message ? message : "unknown SQLite error";
    sqlite3_free(message);
    throw StoreError(error);
  }
}

std::int64_t Store::ChangedRows() const { return sqlite3_changes64(db_); }

Store::Transaction::Transaction(Store& store, Mode mode) : store_(store), lock_(store.mutex_) {
  store_.Execute(mode == Mode::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Store::Transaction::~Transaction() {
  if (!open_) return;
  char* message = nullptr;
  sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, &message);
  sqlite3_free(message);
}

void Store::Transaction::Commit() {
  store_.Execute("COMMIT");
  open_ = false;
}

}  // namespace dustup::services::backend
