#include "services/backend/schema.h"

#include <array>
#include <string>

#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

// Step N brings a store from version N to N + 1. Steps are never edited once shipped;
// a change of layout is a new step.
constexpr std::array<const char*, 7> kSteps = {
    R"sql(
CREATE TABLE meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE accounts (
  player_id TEXT PRIMARY KEY,
  display_name TEXT COLLATE NOCASE UNIQUE,
  created_at INTEGER NOT NULL,
  last_login_at INTEGER,
  banned INTEGER NOT NULL DEFAULT 0,
  from_content INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE devices (
  device_id TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES accounts(player_id)
);
CREATE INDEX devices_by_player ON devices(player_id);
CREATE TABLE sessions (
  ticket_hash TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  expires_at INTEGER NOT NULL
);
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE TABLE currencies (
  code TEXT PRIMARY KEY,
  display_name TEXT NOT NULL,
  initial_deposit INTEGER NOT NULL
);
CREATE TABLE wallets (
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  currency TEXT NOT NULL,
  balance INTEGER NOT NULL CHECK (balance >= 0 AND balance <= 2147483647),
  PRIMARY KEY (player_id, currency)
) WITHOUT ROWID;
CREATE TABLE catalog_items (
  catalog_version TEXT NOT NULL,
  item_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  display_name TEXT NOT NULL,
  item_class TEXT NOT NULL,
  prices TEXT NOT NULL,
  custom_data TEXT NOT NULL,
  lifetime_seconds INTEGER,
  PRIMARY KEY (catalog_version, item_id)
);
CREATE TABLE inventory (
  instance_id TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  catalog_version TEXT NOT NULL,
  item_id TEXT NOT NULL,
  unit_currency TEXT NOT NULL,
  unit_price INTEGER NOT NULL,
  purchased_at INTEGER NOT NULL,
  expires_at INTEGER
);
CREATE INDEX inventory_by_player ON inventory(player_id, expires_at);
CREATE TABLE player_data (
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  is_public INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (player_id, key)
) WITHOUT ROWID;
CREATE TABLE title_data (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE title_news (
  news_id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  published_at INTEGER NOT NULL
);
CREATE INDEX title_news_by_time ON title_news(published_at DESC);
CREATE TABLE statistics (
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  name TEXT NOT NULL,
  value INTEGER NOT NULL,
  reached_seq INTEGER NOT NULL,
  PRIMARY KEY (player_id, name)
) WITHOUT ROWID;
CREATE INDEX statistics_board ON statistics(name, value DESC, reached_seq);
CREATE TABLE friends (
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  friend_id TEXT NOT NULL REFERENCES accounts(player_id),
  created_at INTEGER NOT NULL,
  PRIMARY KEY (player_id, friend_id)
) WITHOUT ROWID;
CREATE TABLE push_devices (
  device_token TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  registered_at INTEGER NOT NULL
);
CREATE INDEX push_devices_by_player ON push_devices(player_id);
CREATE TABLE push_messages (
  message_id INTEGER PRIMARY KEY AUTOINCREMENT,
  device_token TEXT NOT NULL,
  player_id TEXT NOT NULL,
  sender_id TEXT NOT NULL,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  sent_at INTEGER NOT NULL
);
CREATE INDEX push_messages_by_device ON push_messages(device_token, message_id);
INSERT INTO meta(key, value) VALUES ('statistic_sequence', '0');
)sql",
    // How many players stand under each node of a 256-way tree over the values of each
    // statistic (four levels, one per byte of the value shifted to unsigned), so a
    // player's rank is at most four short sums, however large the board.
    R"sql(
CREATE TABLE statistic_counts (
  name TEXT NOT NULL,
  level INTEGER NOT NULL,
  prefix INTEGER NOT NULL,
  players INTEGER NOT NULL CHECK (players >= 0),
  PRIMARY KEY (name, level, prefix)
) WITHOUT ROWID;
INSERT INTO statistic_counts(name, level, prefix, players)
  SELECT name, 0, (value + 2147483648) >> 24, COUNT(*) FROM statistics GROUP BY 1, 2, 3;
INSERT INTO statistic_counts(name, level, prefix, players)
  SELECT name, 1, (value + 2147483648) >> 16, COUNT(*) FROM statistics GROUP BY 1, 2, 3;
INSERT INTO statistic_counts(name, level, prefix, players)
  SELECT name, 2, (value + 2147483648) >> 8, COUNT(*) FROM statistics GROUP BY 1, 2, 3;
INSERT INTO statistic_counts(name, level, prefix, players)
  SELECT name, 3, value + 2147483648, COUNT(*) FROM statistics GROUP BY 1, 2, 3;
)sql",
    // Every push sent, for the bounds per sender and per receiver in a time window (rows
    // older than the window are dropped as new ones come); and the folded form of each
    // display name, so "élan" and "ÉLAN" are one name. Folding needs the Unicode tables of
    // the server, so a name set by any writer is queued and folded before the next check.
    R"sql(
CREATE TABLE IF NOT EXISTS push_sends (
  sender_id TEXT NOT NULL,
  target_id TEXT NOT NULL,
  sent_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS push_sends_by_sender ON push_sends(sender_id, sent_at);
CREATE INDEX IF NOT EXISTS push_sends_by_target ON push_sends(target_id, sent_at);
CREATE INDEX IF NOT EXISTS push_sends_by_time ON push_sends(sent_at);
CREATE TABLE IF NOT EXISTS display_name_keys (
  player_id TEXT PRIMARY KEY,
  name_key TEXT NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS display_name_keys_by_key ON display_name_keys(name_key);
CREATE TABLE IF NOT EXISTS unkeyed_names (
  player_id TEXT PRIMARY KEY
) WITHOUT ROWID;
INSERT OR IGNORE INTO unkeyed_names(player_id)
  SELECT player_id FROM accounts WHERE display_name IS NOT NULL;
CREATE TRIGGER IF NOT EXISTS display_name_inserted AFTER INSERT ON accounts
  WHEN NEW.display_name IS NOT NULL
  BEGIN INSERT OR IGNORE INTO unkeyed_names(player_id) VALUES (NEW.player_id); END;
CREATE TRIGGER IF NOT EXISTS display_name_updated AFTER UPDATE OF display_name ON accounts
  BEGIN INSERT OR IGNORE INTO unkeyed_names(player_id) VALUES (NEW.player_id); END;
CREATE TRIGGER IF NOT EXISTS display_name_deleted AFTER DELETE ON accounts
  BEGIN DELETE FROM display_name_keys WHERE player_id = OLD.player_id; END;
)sql",
    // Every balance change with its reason, written with the change itself.
    R"sql(
CREATE TABLE IF NOT EXISTS wallet_ledger (
  entry_id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL,
  currency TEXT NOT NULL,
  amount INTEGER NOT NULL,
  reason TEXT NOT NULL,
  reference TEXT NOT NULL,
  at INTEGER NOT NULL,
  balance_after INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS wallet_ledger_by_reason ON wallet_ledger(player_id, reason, at);
)sql",
    // Boards are ranked in memory, rebuilt from the statistics at start, so neither the
    // counts nor the board index have to be kept up to date by every write.
    R"sql(
DROP TABLE IF EXISTS statistic_counts;
DROP INDEX IF EXISTS statistics_board;
CREATE INDEX IF NOT EXISTS accounts_banned ON accounts(player_id) WHERE banned != 0;
)sql",
    // What changed on the boards, in commit order, so every server on the store keeps
    // its boards in memory up to date with the others' writes.
    R"sql(
CREATE TABLE IF NOT EXISTS board_changes (
  seq INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  player_id TEXT NOT NULL,
  board TEXT NOT NULL,
  display_name TEXT NOT NULL,
  value INTEGER NOT NULL
);
INSERT OR IGNORE INTO meta(key, value) VALUES ('board_changes_pruned', '0');
)sql",
    // The matches the relay carried, from the first fee taken to their settlement, so a
    // server that went down still pays each verdict once and refunds a match cut short.
    R"sql(
CREATE TABLE IF NOT EXISTS carried_matches (
  match_id TEXT PRIMARY KEY,
  room TEXT NOT NULL,
  player_a TEXT NOT NULL,
  player_b TEXT NOT NULL,
  mode TEXT NOT NULL,
  fee_currency TEXT NOT NULL,
  fee INTEGER NOT NULL,
  prize_currency TEXT NOT NULL,
  prize INTEGER NOT NULL,
  formed_at INTEGER NOT NULL,
  winner TEXT NOT NULL DEFAULT '',
  how TEXT NOT NULL DEFAULT '',
  state TEXT NOT NULL,
  carrier TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS carried_matches_unsettled ON carried_matches(state) WHERE state != 'settled';
CREATE INDEX IF NOT EXISTS carried_matches_by_room ON carried_matches(room, formed_at);
CREATE TABLE IF NOT EXISTS carried_match_fees (
  match_id TEXT NOT NULL,
  player_id TEXT NOT NULL,
  currency TEXT NOT NULL,
  amount INTEGER NOT NULL,
  refunded INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (match_id, player_id)
);
)sql",
};

// The same layout as the steps above reach, written for PostgreSQL: 64-bit integers as
// SQLite's are, a case-blind collation for display names as SQLite's NOCASE, a rowid
// column where the features order by insertion, and the triggers in PL/pgSQL.
constexpr const char* kPostgresLayout = R"sql(
CREATE COLLATION nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
CREATE TABLE meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE accounts (
  player_id TEXT PRIMARY KEY,
  display_name TEXT COLLATE nocase UNIQUE,
  created_at BIGINT NOT NULL,
  last_login_at BIGINT,
  banned BIGINT NOT NULL DEFAULT 0,
  from_content BIGINT NOT NULL DEFAULT 0,
  rowid BIGSERIAL
);
CREATE INDEX accounts_banned ON accounts(player_id) WHERE banned != 0;
CREATE TABLE devices (
  device_id TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES accounts(player_id)
);
CREATE INDEX devices_by_player ON devices(player_id);
CREATE TABLE sessions (
  ticket_hash TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  expires_at BIGINT NOT NULL
);
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE TABLE currencies (
  code TEXT PRIMARY KEY,
  display_name TEXT NOT NULL,
  initial_deposit BIGINT NOT NULL
);
CREATE TABLE wallets (
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  currency TEXT NOT NULL,
  balance BIGINT NOT NULL CHECK (balance >= 0 AND balance <= 2147483647),
  PRIMARY KEY (player_id, currency)
);
CREATE TABLE catalog_items (
  catalog_version TEXT NOT NULL,
  item_id TEXT NOT NULL,
  position BIGINT NOT NULL,
  display_name TEXT NOT NULL,
  item_class TEXT NOT NULL,
  prices TEXT NOT NULL,
  custom_data TEXT NOT NULL,
  lifetime_seconds BIGINT,
  PRIMARY KEY (catalog_version, item_id)
);
CREATE TABLE inventory (
  instance_id TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  catalog_version TEXT NOT NULL,
  item_id TEXT NOT NULL,
  unit_currency TEXT NOT NULL,
  unit_price BIGINT NOT NULL,
  purchased_at BIGINT NOT NULL,
  expires_at BIGINT
);
CREATE INDEX inventory_by_player ON inventory(player_id, expires_at);
CREATE TABLE player_data (
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  is_public BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (player_id, key)
);
CREATE TABLE title_data (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE title_news (
  news_id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  published_at BIGINT NOT NULL
);
CREATE INDEX title_news_by_time ON title_news(published_at DESC);
CREATE TABLE statistics (
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  name TEXT NOT NULL,
  value BIGINT NOT NULL,
  reached_seq BIGINT NOT NULL,
  PRIMARY KEY (player_id, name)
);
CREATE TABLE friends (
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  friend_id TEXT NOT NULL REFERENCES accounts(player_id),
  created_at BIGINT NOT NULL,
  PRIMARY KEY (player_id, friend_id)
);
CREATE TABLE push_devices (
  device_token TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  registered_at BIGINT NOT NULL,
  rowid BIGSERIAL
);
CREATE INDEX push_devices_by_player ON push_devices(player_id);
CREATE TABLE push_messages (
  message_id BIGSERIAL PRIMARY KEY,
  device_token TEXT NOT NULL,
  player_id TEXT NOT NULL,
  sender_id TEXT NOT NULL,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  sent_at BIGINT NOT NULL
);
CREATE INDEX push_messages_by_device ON push_messages(device_token, message_id);
CREATE TABLE push_sends (
  sender_id TEXT NOT NULL,
  target_id TEXT NOT NULL,
  sent_at BIGINT NOT NULL
);
CREATE INDEX push_sends_by_sender ON push_sends(sender_id, sent_at);
CREATE INDEX push_sends_by_target ON push_sends(target_id, sent_at);
CREATE INDEX push_sends_by_time ON push_sends(sent_at);
CREATE TABLE display_name_keys (
  player_id TEXT PRIMARY KEY,
  name_key TEXT NOT NULL
);
CREATE INDEX display_name_keys_by_key ON display_name_keys(name_key);
CREATE TABLE unkeyed_names (
  player_id TEXT PRIMARY KEY
);
CREATE FUNCTION display_name_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    DELETE FROM display_name_keys WHERE player_id = OLD.player_id;
    RETURN OLD;
  END IF;
  IF TG_OP = 'UPDATE' OR NEW.display_name IS NOT NULL THEN
    INSERT INTO unkeyed_names(player_id) VALUES (NEW.player_id) ON CONFLICT DO NOTHING;
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER display_name_inserted AFTER INSERT ON accounts
  FOR EACH ROW EXECUTE FUNCTION display_name_changed();
CREATE TRIGGER display_name_updated AFTER UPDATE OF display_name ON accounts
  FOR EACH ROW EXECUTE FUNCTION display_name_changed();
CREATE TRIGGER display_name_deleted AFTER DELETE ON accounts
  FOR EACH ROW EXECUTE FUNCTION display_name_changed();
CREATE TABLE wallet_ledger (
  entry_id BIGSERIAL PRIMARY KEY,
  player_id TEXT NOT NULL,
  currency TEXT NOT NULL,
  amount BIGINT NOT NULL,
  reason TEXT NOT NULL,
  reference TEXT NOT NULL,
  at BIGINT NOT NULL,
  balance_after BIGINT NOT NULL
);
CREATE INDEX wallet_ledger_by_reason ON wallet_ledger(player_id, reason, at);
INSERT INTO meta(key, value) VALUES ('statistic_sequence', '0');
)sql";

// The steps after the layout above, for PostgreSQL; the first brings a store from
// version 5 to 6.
constexpr int kPostgresLayoutVersion = 5;
constexpr std::array<const char*, 2> kPostgresSteps = {
    R"sql(
CREATE TABLE board_changes (
  seq BIGINT PRIMARY KEY,
  kind TEXT NOT NULL,
  player_id TEXT NOT NULL,
  board TEXT NOT NULL,
  display_name TEXT NOT NULL,
  value BIGINT NOT NULL
);
INSERT INTO meta(key, value) VALUES ('board_changes_pruned', '0') ON CONFLICT DO NOTHING;
)sql",
    R"sql(
CREATE TABLE IF NOT EXISTS carried_matches (
  match_id TEXT PRIMARY KEY,
  room TEXT NOT NULL,
  player_a TEXT NOT NULL,
  player_b TEXT NOT NULL,
  mode TEXT NOT NULL,
  fee_currency TEXT NOT NULL,
  fee BIGINT NOT NULL,
  prize_currency TEXT NOT NULL,
  prize BIGINT NOT NULL,
  formed_at BIGINT NOT NULL,
  winner TEXT NOT NULL DEFAULT '',
  how TEXT NOT NULL DEFAULT '',
  state TEXT NOT NULL,
  carrier TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS carried_matches_unsettled ON carried_matches(state) WHERE state != 'settled';
CREATE INDEX IF NOT EXISTS carried_matches_by_room ON carried_matches(room, formed_at);
CREATE TABLE IF NOT EXISTS carried_match_fees (
  match_id TEXT NOT NULL,
  player_id TEXT NOT NULL,
  currency TEXT NOT NULL,
  amount BIGINT NOT NULL,
  refunded BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (match_id, player_id)
);
)sql",
};
static_assert(kPostgresLayoutVersion + kPostgresSteps.size() == kSteps.size(),
              "every SQLite step has its PostgreSQL form");

// PostgreSQL keeps the layout's version in a row of its own (SQLite in user_version).
// Its numbers are the SQLite steps', so both stores of one server version agree.
int ReadPostgresVersion(Store& store) {
  store.Execute("CREATE TABLE IF NOT EXISTS store_version (version INTEGER NOT NULL)");
  Statement statement = store.Prepare("SELECT version FROM store_version");
  return statement.Step() ? static_cast<int>(statement.Int(0)) : 0;
}

void MigratePostgres(Store& store) {
  Store::Transaction transaction(store, Store::Mode::Write);
  const int version = ReadPostgresVersion(store);
  if (version > Schema::CurrentVersion()) {
    throw StoreError("the store was written by a newer server (schema " +
                     std::to_string(version) + ")");
  }
  if (version == Schema::CurrentVersion()) return;
  if (version != 0 && version < kPostgresLayoutVersion) {
    throw StoreError("the store has a layout this server cannot upgrade (schema " +
                     std::to_string(version) + ")");
  }
  int reached = version;
  if (version == 0) {
    store.Execute(kPostgresLayout);
    reached = kPostgresLayoutVersion;
  }
  for (; reached < Schema::CurrentVersion(); ++reached) {
    store.Execute(kPostgresSteps[static_cast<std::size_t>(reached - kPostgresLayoutVersion)]);
  }
  store.Run("DELETE FROM store_version");
  store.Run("INSERT INTO store_version(version) VALUES (?)", Schema::CurrentVersion());
  transaction.Commit();
}

int ReadVersion(Store& store) {
  Statement statement = store.Prepare("PRAGMA user_version");
  return statement.Step() ? static_cast<int>(statement.Int(0)) : 0;
}

}  // namespace

int Schema::CurrentVersion() { return static_cast<int>(kSteps.size()); }

void Schema::Migrate(Store& store) {
  if (store.OnPostgres()) {
    MigratePostgres(store);
    return;
  }
  for (;;) {
    Store::Transaction transaction(store, Store::Mode::Write);
    int version = ReadVersion(store);
    if (version > CurrentVersion()) {
      throw StoreError("the store was written by a newer server (schema " +
                       std::to_string(version) + ")");
    }
    if (version == CurrentVersion()) return;
    store.Execute(kSteps[static_cast<std::size_t>(version)]);
    store.Execute("PRAGMA user_version = " + std::to_string(version + 1));
    transaction.Commit();
  }
}

}  // namespace dustup::services::backend
