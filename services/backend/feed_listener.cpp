#include "services/backend/feed_listener.h"

#include <pqxx/pqxx>

#include "services/backend/store.h"

namespace dustup::services::backend {

namespace {

class FeedReceiver final : public pqxx::notification_receiver {
 public:
  FeedReceiver(pqxx::connection_base& connection, const std::string& channel, std::string schema,
               std::uint64_t& heard)
      : pqxx::notification_receiver(connection, channel), schema_(std::move(schema)), heard_(heard) {}

  void operator()(const std::string& payload, int) override {
    if (payload == schema_) ++heard_;
  }

 private:
  std::string schema_;
  std::uint64_t& heard_;
};

std::string WithParameter(const std::string& url, const std::string& key, const std::string& value) {
  if (url.find(key + "=") != std::string::npos) return url;
  return url + (url.find('?') == std::string::npos ? '?' : '&') + key + "=" + value;
}

// A listener should say within seconds that the database is out of reach, and find out
// within a minute that a quiet connection died without a word (a network cut): it only
// ever waits to read.
std::string ListenerUrl(const std::string& url) {
  std::string shaped = WithParameter(url, "connect_timeout", "5");
  shaped = WithParameter(shaped, "keepalives", "1");
  shaped = WithParameter(shaped, "keepalives_idle", "30");
  shaped = WithParameter(shaped, "keepalives_interval", "10");
  return WithParameter(shaped, "keepalives_count", "3");
}

}  // namespace

struct FeedListener::Session {
  ~Session() {
    // The receiver leaves the connection it listens on.
    receiver.reset();
    connection.reset();
  }

  std::unique_ptr<pqxx::connection> connection;
  std::unique_ptr<FeedReceiver> receiver;
  std::uint64_t heard = 0;
};

FeedListener::FeedListener(const std::string& url, const std::string& channel)
    : session_(std::make_unique<Session>()) {
  auto& connection_ = session_->connection;
  try {
    connection_ = std::make_unique<pqxx::connection>(ListenerUrl(url));
    std::string schema;
    {
      pqxx::nontransaction session(*connection_);
      // So an operator (and a test) can tell this connection from the store's own.
      session.exec(
          "SELECT set_config('application_name', "
          "left(current_setting('application_name') || ' board feed', 63), false)");
      schema = session.exec("SELECT current_schema()")[0][0].c_str();
    }
    session_->receiver =
        std::make_unique<FeedReceiver>(*connection_, channel, schema, session_->heard);
  } catch (const std::exception& error) {
    session_.reset();
    throw StoreError(std::string("PostgreSQL: ") + error.what());
  }
}

FeedListener::~FeedListener() = default;

int FeedListener::Socket() const { return session_->connection->sock(); }

std::uint64_t FeedListener::Drain() {
  pqxx::connection& connection = *session_->connection;
  try {
    session_->heard = 0;
    connection.get_notifs();
  } catch (const std::exception& error) {
    throw StoreError(std::string("PostgreSQL: ") + error.what());
  }
  if (!connection.is_open() || connection.sock() < 0) {
    throw StoreError("PostgreSQL: the connection was closed");
  }
  return session_->heard;
}

}  // namespace dustup::services::backend
