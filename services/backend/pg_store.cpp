#include "services/backend/pg_store.h"

#include <cstdlib>

#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

constexpr std::size_t kMaxReaders = 8;

// Every process on the store takes this lock for each write transaction; the key names
// the database and schema, so stores side by side in one cluster do not wait for each
// other.
constexpr const char* kWriteLock =
    "SELECT pg_advisory_xact_lock(7319, hashtext(current_database() || '/' || current_schema()))";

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

void PgConnection::Connect() {
  transaction_.reset();
  prepared_.clear();
  connection_.reset();
  connection_ = std::make_unique<pqxx::connection>(url_);
}

PgConnection::~PgConnection() { Abort(); }

pqxx::dbtransaction& PgConnection::Open() {
  if (!transaction_) throw StoreError("the store was used outside a transaction");
  return *transaction_;
}

void PgConnection::StartTransaction(bool write) {
  if (!connection_ || !connection_->is_open()) Connect();
  if (write) {
    transaction_ = std::make_unique<pqxx::work>(*connection_);
    transaction_->exec(kWriteLock);
  } else {
    transaction_ =
        std::make_unique<pqxx::transaction<pqxx::repeatable_read, pqxx::read_only>>(*connection_);
  }
}

// A connection lost since the last transaction (the database restarted, the network
// dropped it) is opened anew once: nothing of the new transaction was done yet.
void PgConnection::Begin(bool write) {
  Guarded([&] {
    try {
      StartTransaction(write);
    } catch (const pqxx::broken_connection&) {
      Abort();
      Connect();
      StartTransaction(write);
    }
    return 0;
  });
}

void PgConnection::Commit() {
  Guarded([&] {
    Open().commit();
    transaction_.reset();
    return 0;
  });
}

void PgConnection::Abort() noexcept {
  try {
    if (transaction_) transaction_->abort();
  } catch (...) {
    // The connection is already gone or the transaction already failed.
  }
  transaction_.reset();
}

pqxx::result PgConnection::Execute(const std::string& sql,
                                   const std::vector<std::optional<std::string>>& values) {
  return Guarded([&] {
    pqxx::dbtransaction& transaction = Open();
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
      std::string name(1, 's');
      name += std::to_string(prepared_.size());
      connection_->prepare(name, sql);
      found = prepared_.emplace(sql, name).first;
    }
    std::vector<const char*> pointers;
    pointers.reserve(values.size());
    for (const auto& value : values) pointers.push_back(value ? value->c_str() : nullptr);
    pqxx::result result =
        transaction.exec_prepared(found->second, pqxx::prepare::make_dynamic_params(pointers));
    changed_rows_ = static_cast<std::int64_t>(result.affected_rows());
    return result;
  });
}

void PgConnection::ExecuteScript(std::string_view sql) {
  Guarded([&] {
    pqxx::result result = Open().exec(SqlDialect::ToPostgres(sql, {}));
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
  result_ = connection_.Execute(SqlDialect::ToPostgres(sql_, kinds_), values_);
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
  connection->Abort();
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

}  // namespace dustup::services::backend
