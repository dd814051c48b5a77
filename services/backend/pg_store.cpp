#include "services/backend/pg_store.h"

#include <cstdlib>

#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

constexpr std::size_t kMaxReaders = 8;

// A batch opens in one round trip. Every process on the store takes this lock for each
// batch of writes; the key names the database and schema, so stores side by side in one
// cluster do not wait for each other.
constexpr const char* kBeginBatch =
    "BEGIN; "
    "SELECT pg_advisory_xact_lock(7319, hashtext(current_database() || '/' || current_schema())); "
    "SAVEPOINT member";

template <typename Action>
auto Guarded(Action&& action) -> decltype(action()) {
  try {
    return action();
  } catch (const StoreError&) {
    throw;
  } catch (const std::exception& error) {
    throw StoreError(std::string("PostgreSQL: ") + error.what());
  }
}

}  // namespace

bool IsPostgresUrl(std::string_view setting) {
  return setting.rfind("postgresql://", 0) == 0 || setting.rfind("postgres://", 0) == 0;
}

namespace {

// libpq waits for an unreachable server for as long as the network lets it; a server
// should rather say within seconds that its store is out of reach.
std::string WithConnectTimeout(const std::string& url) {
  if (url.find("connect_timeout=") != std::string::npos) return url;
  return url + (url.find('?') == std::string::npos ? '?' : '&') + "connect_timeout=5";
}

}  // namespace

PgConnection::PgConnection(const std::string& url) : url_(WithConnectTimeout(url)) {
  Guarded([&] {
    Connect();
    return 0;
  });
}

// libpqxx would otherwise reopen a broken connection at the next statement, which would
// then run outside the batch it belongs to; the store reopens it itself, between batches.
void PgConnection::Connect() {
  session_.reset();
  prepared_.clear();
  connection_.reset();
  in_transaction_ = false;
  release_pending_ = false;
  connection_ = std::make_unique<pqxx::connection>(url_);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  connection_->inhibit_reactivation(true);
#pragma GCC diagnostic pop
  session_ = std::make_unique<pqxx::nontransaction>(*connection_);
}

PgConnection::~PgConnection() { Abort(); }

pqxx::nontransaction& PgConnection::Open() {
  if (!in_transaction_ && !single_) throw StoreError("the store was used outside a transaction");
  return *session_;
}

pqxx::result PgConnection::Send(const std::string& sql) {
  round_trips_.fetch_add(1, std::memory_order_relaxed);
  try {
    return session_->exec(sql);
  } catch (...) {
    failed_ = true;
    if (!connection_->is_open()) in_transaction_ = false;
    throw;
  }
}

void PgConnection::Started() {
  in_transaction_ = true;
  release_pending_ = false;
  failed_ = false;
  statements_ = 0;
}

// A connection lost since the last transaction (the database restarted, the network
// dropped it) is opened anew once: nothing of the new transaction was done yet.
void PgConnection::BeginRead(bool single) {
  Guarded([&] {
    if (!connection_ || !connection_->is_open()) Connect();
    statements_ = 0;
    single_ = single;
    if (single) return 0;
    try {
      Send("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    } catch (const pqxx::broken_connection&) {
      Connect();
      Send("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    Started();
    return 0;
  });
}

void PgConnection::EndRead() noexcept {
  single_ = false;
  Abort();
}

void PgConnection::BeginBatch() {
  Guarded([&] {
    if (!connection_ || !connection_->is_open()) Connect();
    try {
      Send(kBeginBatch);
    } catch (const pqxx::broken_connection&) {
      Connect();
      Send(kBeginBatch);
    }
    Started();
    return 0;
  });
}

void PgConnection::BeginMember() {
  Guarded([&] {
    Open();
    Send(release_pending_ ? "RELEASE member; SAVEPOINT member" : "SAVEPOINT member");
    release_pending_ = false;
    failed_ = false;
    return 0;
  });
}

// After a failed statement PostgreSQL refuses everything up to the rollback to the
// savepoint: a member that carried on past one cannot be kept, as it could on SQLite.
void PgConnection::ReleaseMember() {
  Open();
  if (failed_) throw StoreError("a statement of this transaction failed");
  release_pending_ = true;
}

void PgConnection::UndoMember() {
  Guarded([&] {
    Open();
    Send("ROLLBACK TO member; RELEASE member");
    failed_ = false;
    return 0;
  });
}

// PostgreSQL answers the COMMIT of a transaction that failed inside with a ROLLBACK, not
// an error, so a batch with a failed statement left in it is never sent one.
void PgConnection::CommitBatch() {
  if (failed_) throw StoreError("a statement of this batch failed");
  Guarded([&] {
    Open();
    in_transaction_ = false;
    release_pending_ = false;
    Send("COMMIT");
    return 0;
  });
}

void PgConnection::Abort() noexcept {
  const bool open = in_transaction_;
  in_transaction_ = false;
  release_pending_ = false;
  single_ = false;
  if (!open || !connection_ || !connection_->is_open()) return;
  try {
    Send("ROLLBACK");
  } catch (...) {
    // The connection is already gone; so is the transaction with it.
  }
}

bool PgConnection::InTransaction() const {
  return in_transaction_ && connection_ && connection_->is_open();
}

// The rewrite and the preparation happen once per statement text and connection.
const std::string& PgConnection::PreparedName(std::string_view sql,
                                              const std::vector<ParameterKind>& kinds) {
  std::string key(sql);
  key.push_back('\0');
  for (ParameterKind kind : kinds) key.push_back(static_cast<char>('0' + static_cast<int>(kind)));
  auto found = prepared_.find(key);
  if (found != prepared_.end()) return found->second;
  std::string name(1, 's');
  name += std::to_string(prepared_.size());
  connection_->prepare(name, SqlDialect::ToPostgres(sql, kinds));
  // libpqxx prepares it on the server at its first use, in a round trip of its own.
  round_trips_.fetch_add(1, std::memory_order_relaxed);
  return prepared_.emplace(std::move(key), std::move(name)).first->second;
}

pqxx::result PgConnection::Execute(std::string_view sql, const std::vector<ParameterKind>& kinds,
                                   const std::vector<std::optional<std::string>>& values) {
  return Guarded([&] {
    pqxx::nontransaction& session = Open();
    if (single_ && ++statements_ > 1) {
      throw StoreError("a read of one statement ran a second one");
    }
    if (release_pending_) {
      Send("RELEASE member");
      release_pending_ = false;
    }
    const std::string& name = PreparedName(sql, kinds);
    std::vector<const char*> pointers;
    pointers.reserve(values.size());
    for (const auto& value : values) pointers.push_back(value ? value->c_str() : nullptr);
    round_trips_.fetch_add(1, std::memory_order_relaxed);
    try {
      pqxx::result result =
          session.exec_prepared(name, pqxx::prepare::make_dynamic_params(pointers));
      changed_rows_ = static_cast<std::int64_t>(result.affected_rows());
      return result;
    } catch (...) {
      failed_ = true;
      if (!connection_->is_open()) in_transaction_ = false;
      throw;
    }
  });
}

void PgConnection::ExecuteScript(std::string_view sql) {
  Guarded([&] {
    Open();
    if (release_pending_) {
      Send("RELEASE member");
      release_pending_ = false;
    }
    pqxx::result result = Send(SqlDialect::ToPostgres(sql, {}));
    changed_rows_ = static_cast<std::int64_t>(result.affected_rows());
    return 0;
  });
}

PgStatement::PgStatement(PgConnection& connection, std::string_view sql)
    : connection_(connection), sql_(sql) {}

void PgStatement::Bind(int index, ParameterKind kind, std::optional<std::string> value) {
  if (index < 1) throw StoreError("parameter numbers start at 1");
  const auto slot = static_cast<std::size_t>(index - 1);
  if (kinds_.size() <= slot) {
    kinds_.resize(slot + 1, ParameterKind::Null);
    values_.resize(slot + 1);
  }
  kinds_[slot] = kind;
  values_[slot] = std::move(value);
  result_.reset();
  row_ = -1;
}

void PgStatement::Execute() {
  result_ = connection_.Execute(sql_, kinds_, values_);
  row_ = -1;
}

bool PgStatement::Step() {
  if (!result_) Execute();
  if (row_ + 1 >= static_cast<std::int64_t>(result_->size())) {
    row_ = static_cast<std::int64_t>(result_->size());
    return false;
  }
  ++row_;
  return true;
}

void PgStatement::Run() {
  if (!result_) Execute();
}

pqxx::field PgStatement::Field(int column) const {
  if (!result_ || row_ < 0 || row_ >= static_cast<std::int64_t>(result_->size()) ||
      column < 0 || column >= static_cast<int>(result_->columns())) {
    throw StoreError("no such row or column");
  }
  return (*result_)[static_cast<pqxx::result::size_type>(row_)][column];
}

// Read as SQLite would: text that does not start with a number reads as 0.
std::int64_t PgStatement::Int(int column) const {
  const pqxx::field field = Field(column);
  if (field.is_null()) return 0;
  const char* text = field.c_str();
  if (text[0] == 't' && text[1] == '\0') return 1;
  return std::strtoll(text, nullptr, 10);
}

std::string PgStatement::Text(int column) const {
  const pqxx::field field = Field(column);
  if (field.is_null()) return {};
  return std::string(field.c_str(), field.size());
}

bool PgStatement::IsNull(int column) const { return Field(column).is_null(); }

PgEngine::PgEngine(std::string url)
    : url_(std::move(url)), writer_(std::make_unique<PgConnection>(url_)) {}

PgConnection* PgEngine::TakeReader() {
  std::unique_lock<std::mutex> lock(readers_mutex_);
  while (free_readers_.empty()) {
    if (readers_.size() < kMaxReaders) {
      readers_.push_back(std::make_unique<PgConnection>(url_));
      free_readers_.push_back(readers_.back().get());
      break;
    }
    reader_free_.wait(lock);
  }
  PgConnection* reader = free_readers_.back();
  free_readers_.pop_back();
  reader->owner = std::this_thread::get_id();
  return reader;
}

void PgEngine::GiveBackReader(PgConnection* connection) {
  connection->EndRead();
  {
    std::lock_guard<std::mutex> lock(readers_mutex_);
    connection->owner = std::thread::id();
    free_readers_.push_back(connection);
  }
  reader_free_.notify_one();
}

PgConnection* PgEngine::Current() {
  const auto me = std::this_thread::get_id();
  if (writer_->owner.load(std::memory_order_relaxed) == me) return writer_.get();
  std::lock_guard<std::mutex> lock(readers_mutex_);
  for (auto& reader : readers_) {
    if (reader->owner.load(std::memory_order_relaxed) == me) return reader.get();
  }
  return nullptr;
}

std::uint64_t PgEngine::RoundTrips() {
  std::uint64_t total = writer_->RoundTrips();
  std::lock_guard<std::mutex> lock(readers_mutex_);
  for (auto& reader : readers_) total += reader->RoundTrips();
  return total;
}

}  // namespace dustup::services::backend

