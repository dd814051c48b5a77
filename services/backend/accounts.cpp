#include "services/backend/accounts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "services/backend/crypto.h"
#include "services/backend/display_names.h"
#include "services/backend/limits.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

// Sixteen hex digits: the creation time in milliseconds (eleven digits last until the
// year 2527), then five random ones. Ids made close together sort close together, so a
// batch of registrations writes the same few pages of each index rather than one page
// of each index per player.
std::string NewPlayerId(TimePoint now) {
  char time_part[17];
  std::snprintf(time_part, sizeof time_part, "%011llX",
                static_cast<unsigned long long>(ToUnixMillis(now)) & 0xFFFFFFFFFFFULL);
  std::string id = time_part + crypto::RandomHex(3).substr(0, 5);
  std::transform(id.begin(), id.end(), id.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return id;
}

Error NotFound() { return MakeError(ErrorCode::AccountNotFound, "no such account"); }

// Last-login times go to the store many players per statement (a round trip each on
// PostgreSQL); the chunks are powers of two so few statement texts are ever prepared.
constexpr std::size_t kMaxLoginsPerStatement = 256;

std::size_t LoginChunk(std::size_t remaining) {
  std::size_t chunk = kMaxLoginsPerStatement;
  while (chunk > remaining) chunk /= 2;
  return chunk;
}

std::string LoginUpdateSql(std::size_t rows) {
  std::string sql =
      "UPDATE accounts SET last_login_at = MAX(COALESCE(last_login_at, 0), v.column2) "
      "FROM (VALUES ";
  for (std::size_t i = 0; i < rows; ++i) sql += i == 0 ? "(?, ?)" : ", (?, ?)";
  sql += ") AS v WHERE accounts.player_id = v.column1";
  return sql;
}

std::optional<AccountInfo> ReadInfo(Statement& statement) {
  if (!statement.Step()) return std::nullopt;
  return AccountInfo{statement.Text(0), statement.Text(1), FromUnixMillis(statement.Int(2))};
}

}  // namespace

constexpr std::int64_t kLoginFlushMillis = 1000;
constexpr std::int64_t kBanCheckMillis = 1000;

Accounts::Accounts(Store& store, std::chrono::seconds session_lifetime)
    : store_(store), session_lifetime_(session_lifetime) {}

Accounts::~Accounts() {
  try {
    FlushLogins();
  } catch (const std::exception&) {
    // Last-login times are a convenience; a store that fails now loses only those.
  }
}

void Accounts::Start(std::string session_secret, TimePoint now) {
  tickets_ = std::make_unique<SessionTickets>(std::move(session_secret), session_lifetime_);
  LoadBans();
  next_ban_check_ms_ = ToUnixMillis(now) + kBanCheckMillis;
}

std::int64_t Accounts::BanGeneration() {
  Statement generation =
      store_.Query("SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'ban_generation'");
  return generation.Step() ? generation.Int(0) : 0;
}

void Accounts::LoadBans() {
  Store::Transaction transaction(store_, Store::Mode::Read);
  const std::int64_t seen = BanGeneration();
  std::vector<std::string> banned = Banned();
  std::unique_lock<std::shared_mutex> lock(bans_mutex_);
  banned_ = std::unordered_set<std::string>(banned.begin(), banned.end());
  ban_generation_ = seen;
}

// Another process (the admin tool) may ban through the same store: its bans carry a
// new generation, looked for at most once a second, or at every call when every_time.
void Accounts::RefreshBans(TimePoint now, bool every_time) {
  const std::int64_t now_ms = ToUnixMillis(now);
  if (!every_time) {
    std::int64_t due = next_ban_check_ms_.load();
    if (now_ms < due ||
        !next_ban_check_ms_.compare_exchange_strong(due, now_ms + kBanCheckMillis)) {
      return;
    }
  }
  std::int64_t seen = 0;
  {
    Store::Transaction transaction(store_, Store::Mode::SingleRead);
    seen = BanGeneration();
  }
  {
    std::shared_lock<std::shared_mutex> lock(bans_mutex_);
    if (seen == ban_generation_) return;
  }
  LoadBans();
}

bool Accounts::BannedNow(const std::string& player_id, TimePoint now, bool every_time) {
  RefreshBans(now, every_time);
  std::shared_lock<std::shared_mutex> lock(bans_mutex_);
  return banned_.count(player_id) != 0;
}

// A device not in this server's memory: its binding and its account's ban, in one
// statement. When the set of bans in memory disagrees, it is reloaded at the next ticket
// check rather than patched here, where a ban made meanwhile could be undone.
std::optional<std::string> Accounts::PlayerOfDevice(const std::string& device_id,
                                                    bool* banned) {
  std::string player_id;
  {
    Store::Transaction transaction(store_, Store::Mode::SingleRead);
    Statement device = store_.Query(
        "SELECT d.player_id, a.banned FROM devices d JOIN accounts a ON a.player_id = d.player_id "
        "WHERE d.device_id = ?",
        device_id);
    if (!device.Step()) return std::nullopt;
    player_id = device.Text(0);
    *banned = device.Int(1) != 0;
  }
  std::shared_lock<std::shared_mutex> lock(bans_mutex_);
  if ((banned_.count(player_id) != 0) != *banned) next_ban_check_ms_ = 0;
  return player_id;
}

// A device seen for the first time; two first logins of one device racing each other
// end in one account.
std::optional<std::string> Accounts::Register(const std::string& device_id, bool create,
                                              TimePoint now, bool* created) {
  if (!create) return std::nullopt;
  Store::Transaction transaction(store_, Store::Mode::Write);
  std::optional<std::string> bound;
  std::string player_id;
  if (store_.OnPostgres()) {
    bound = CreateAccountInOneStatement(device_id, now, &player_id);
  } else {
    Statement device =
        store_.Query("SELECT player_id FROM devices WHERE device_id = ?", device_id);
    if (device.Step()) bound = device.Text(0);
  }
  if (bound) {
    // The binding may be an earlier member's of this very batch: answered only once that
    // batch is durable, as its own login is.
    transaction.Commit();
    return bound;
  }
  if (player_id.empty()) player_id = CreateAccount(device_id, now);
  transaction.Commit();
  *created = true;
  return player_id;
}

Result<LoginResult> Accounts::LoginWithDevice(const LoginRequest& request, TimePoint now) {
  if (!TextRules::IsValidName(request.device_id, Limits::kMaxIdBytes)) {
    return MakeError(ErrorCode::InvalidArgument, "the device id is empty or malformed");
  }
  LoginResult result;
  bool banned = false;
  std::optional<std::string> player = devices_.Find(request.device_id);
  if (player) {
    // On a file the ban generation is a read in this process, cheap enough for every
    // login, so a ban from the admin tool holds for the next login; on PostgreSQL it is a
    // round trip, made at most once a second as for tickets.
    banned = BannedNow(*player, now, !store_.OnPostgres());
  } else {
    // On PostgreSQL a login that may register goes straight to the write, whose one
    // statement looks for the device first: a round trip fewer for a new device.
    const bool straight_to_write = request.create_account && store_.OnPostgres();
    if (!straight_to_write) player = PlayerOfDevice(request.device_id, &banned);
    if (!player) {
      player = Register(request.device_id, request.create_account, now, &result.newly_created);
      // A device that raced another first login of itself may have found a banned account.
      banned = player && !result.newly_created && BannedNow(*player, now);
    }
    // Durable by now: read from the store, or committed by Register.
    if (player) devices_.Remember(request.device_id, *player);
  }
  if (!player) return MakeError(ErrorCode::AccountNotFound, "no account for this device");
  result.player_id = std::move(*player);
  if (banned) {
    std::string reason;
    {
      Store::Transaction transaction(store_, Store::Mode::SingleRead);
      reason = BanReason(result.player_id);
    }
    return MakeError(ErrorCode::AccountBanned, "the account is banned" + (reason.empty() ? "" : ": " + reason));
  }
  if (!result.newly_created) NoteLogin(result.player_id, now);
  SessionTickets::Issued issued = tickets_->Issue(result.player_id, now);
  result.session_ticket = std::move(issued.ticket);
  result.ticket_expires_at = issued.expires_at;
  return result;
}

void Accounts::NoteLogin(const std::string& player_id, TimePoint now) {
  const std::int64_t now_ms = ToUnixMillis(now);
  bool due = false;
  {
    std::lock_guard<std::mutex> lock(logins_mutex_);
    if (pending_logins_.empty()) pending_since_ms_ = now_ms;
    pending_logins_[player_id] = now_ms;
    due = pending_logins_.size() >= kMaxPendingLogins || now_ms - pending_since_ms_ >= kLoginFlushMillis;
  }
  if (due) FlushLogins();
}

void Accounts::FlushLogins() {
  std::unordered_map<std::string, std::int64_t> logins;
  {
    std::lock_guard<std::mutex> lock(logins_mutex_);
    logins.swap(pending_logins_);
  }
  if (logins.empty()) return;
  std::vector<std::pair<std::string, std::int64_t>> rows(logins.begin(), logins.end());
  Store::Transaction transaction(store_, Store::Mode::Write);
  std::size_t done = 0;
  while (done < rows.size()) {
    const std::size_t count = LoginChunk(rows.size() - done);
    Statement update = store_.Prepare(LoginUpdateSql(count));
    int index = 1;
    for (std::size_t i = done; i < done + count; ++i) {
      update.Bind(index++, rows[i].first);
      update.Bind(index++, rows[i].second);
    }
    update.Run();
    done += count;
  }
  transaction.Commit();
}

std::string Accounts::CreateAccount(const std::string& device_id, TimePoint now) {
  // An id already taken inserts nothing, and another is drawn.
  std::string player_id;
  do {
    player_id = NewPlayerId(now);
    store_.Run(
        "INSERT OR IGNORE INTO accounts(player_id, created_at, last_login_at) VALUES (?, ?, ?)",
        player_id, ToUnixMillis(now), ToUnixMillis(now));
  } while (store_.ChangedRows() == 0);
  store_.Run("INSERT INTO devices(device_id, player_id) VALUES (?, ?)", device_id, player_id);
  // A new player starts with the title's initial deposit of every currency.
  store_.Run(
      "INSERT INTO wallets(player_id, currency, balance) "
      "SELECT ?, code, initial_deposit FROM currencies",
      player_id);
  // The opening balance is the ledger's first row, so replaying a wallet starts from it.
  store_.Run(
      "INSERT INTO wallet_ledger(player_id, currency, amount, reason, reference, at, balance_after) "
      "SELECT ?, code, initial_deposit, 'InitialDeposit', '', ?, initial_deposit FROM currencies",
      player_id, ToUnixMillis(now));
  return player_id;
}

// The same rows as CreateAccount, after the same look for the device, in one round trip
// to PostgreSQL rather than six: a registration's cost there is its round trips. Returns
// the device's player when it was already bound; otherwise sets *created.
std::optional<std::string> Accounts::CreateAccountInOneStatement(const std::string& device_id,
                                                                 TimePoint now,
                                                                 std::string* created) {
  static constexpr const char* kRegister =
      "WITH existing AS (SELECT player_id FROM devices WHERE device_id = ?1), "
      "account AS (INSERT INTO accounts(player_id, created_at, last_login_at) "
      "  SELECT ?2, ?3, ?3 WHERE NOT EXISTS (SELECT 1 FROM existing) "
      "  ON CONFLICT DO NOTHING RETURNING player_id), "
      "device AS (INSERT INTO devices(device_id, player_id) SELECT ?1, player_id FROM account "
      "  RETURNING player_id), "
      "wallet AS (INSERT INTO wallets(player_id, currency, balance) "
      "  SELECT d.player_id, c.code, c.initial_deposit FROM device d, currencies c), "
      "ledger AS (INSERT INTO wallet_ledger(player_id, currency, amount, reason, reference, at, "
      "  balance_after) SELECT d.player_id, c.code, c.initial_deposit, 'InitialDeposit', '', ?3, "
      "  c.initial_deposit FROM device d, currencies c) "
      "SELECT (SELECT player_id FROM existing), (SELECT COUNT(*) FROM device)";
  for (;;) {
    const std::string player_id = NewPlayerId(now);
    Statement row = store_.Query(kRegister, device_id, player_id, ToUnixMillis(now));
    if (!row.Step()) throw StoreError("the registration returned no row");
    if (!row.IsNull(0)) return row.Text(0);
    if (row.Int(1) == 1) {
      *created = player_id;
      return std::nullopt;
    }
    // The id drawn was taken: nothing was inserted, draw another.
  }
}

Result<std::string> Accounts::Authenticate(std::string_view ticket, TimePoint now) {
  Error invalid =
      MakeError(ErrorCode::InvalidSessionTicket, "not logged in, or the session expired");
  if (ticket.empty() || ticket.size() > Limits::kMaxIdBytes || !tickets_) return invalid;
  std::optional<std::string> player = tickets_->Verify(ticket, now);
  if (!player) return invalid;
  if (BannedNow(*player, now)) return MakeError(ErrorCode::AccountBanned, "the account is banned");
  return std::move(*player);
}

std::optional<AccountInfo> Accounts::Read(std::string_view player_id) {
  Statement statement = store_.Query(
      "SELECT player_id, COALESCE(display_name, ''), created_at FROM accounts WHERE player_id = ?",
      player_id);
  return ReadInfo(statement);
}

Result<AccountInfo> Accounts::InfoById(std::string_view player_id) {
  Store::Transaction transaction(store_, Store::Mode::Read);
  std::optional<AccountInfo> info = Read(player_id);
  if (!info) return NotFound();
  return *info;
}

Result<AccountInfo> Accounts::InfoByDisplayName(std::string_view display_name) {
  if (display_name.empty()) return NotFound();
  Store::Transaction transaction(store_, Store::Mode::Read);
  Statement statement = store_.Query(
      "SELECT player_id, display_name, created_at FROM accounts WHERE display_name = ?",
      display_name);
  std::optional<AccountInfo> info = ReadInfo(statement);
  if (!info) return NotFound();
  return *info;
}

Result<std::string> Accounts::UpdateDisplayName(const std::string& player_id,
                                                std::string_view name) {
  return DisplayNames(store_).Update(player_id, name);
}

namespace {

// A ban's reason lives in the meta table, one row an account, so the accounts' layout
// stays as it is.
std::string BanReasonKey(std::string_view player_id) { return "ban_reason:" + std::string(player_id); }

}  // namespace

Result<Done> Accounts::SetBanned(std::string_view player_id, bool banned, std::string_view reason) {
  Store::Transaction transaction(store_, Store::Mode::Write);
  store_.Run("UPDATE accounts SET banned = ? WHERE player_id = ?", banned ? 1 : 0, player_id);
  if (store_.ChangedRows() == 0) return NotFound();
  if (banned && !reason.empty()) {
    store_.Run("INSERT INTO meta(key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
               BanReasonKey(player_id), std::string(reason));
  } else {
    store_.Run("DELETE FROM meta WHERE key = ?", BanReasonKey(player_id));
  }
  std::int64_t generation = 0;
  {
    Statement next = store_.Query(
        "INSERT INTO meta(key, value) VALUES ('ban_generation', '1') ON CONFLICT(key) DO UPDATE "
        "SET value = CAST(value AS INTEGER) + 1 RETURNING CAST(value AS INTEGER)");
    if (next.Step()) generation = next.Int(0);
  }
  transaction.Commit();
  std::unique_lock<std::shared_mutex> lock(bans_mutex_);
  if (banned) {
    banned_.insert(std::string(player_id));
  } else {
    banned_.erase(std::string(player_id));
  }
  // Only when no other process banned in between; otherwise the next check reloads all.
  if (generation == ban_generation_ + 1) ban_generation_ = generation;
  return Done{};
}

std::string Accounts::BanReason(std::string_view player_id) {
  Statement statement = store_.Query("SELECT value FROM meta WHERE key = ?", BanReasonKey(player_id));
  return statement.Step() ? statement.Text(0) : std::string();
}

bool Accounts::IsBanned(std::string_view player_id) {
  Statement statement = store_.Query("SELECT banned FROM accounts WHERE player_id = ?", player_id);
  return statement.Step() && statement.Int(0) != 0;
}

std::vector<std::string> Accounts::Banned() {
  std::vector<std::string> out;
  Statement statement = store_.Query("SELECT player_id FROM accounts WHERE banned != 0");
  while (statement.Step()) out.push_back(statement.Text(0));
  return out;
}

namespace {

// The search as a LIKE pattern that matches it literally anywhere in a name.
std::string ContainsPattern(std::string_view search) {
  std::string pattern = "%";
  for (char c : search) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return pattern + "%";
}

}  // namespace

std::vector<AccountListing> Accounts::List(int offset, int limit, std::string_view search) {
  std::vector<AccountListing> out;
  {
    const std::string text(search);
    // PostgreSQL's case-blind collation of names takes no LIKE: the lowered name is
    // compared byte by byte instead.
    const std::string name = store_.OnPostgres() ? "(LOWER(COALESCE(display_name, '')) COLLATE \"C\")"
                                                 : "LOWER(COALESCE(display_name, ''))";
    const std::string sql =
        "SELECT player_id, COALESCE(display_name, ''), created_at, banned, COALESCE(last_login_at, 0) FROM accounts "
        "WHERE ? = '' OR player_id = ? OR " + name + " LIKE ? ESCAPE '\\' "
        "OR player_id IN (SELECT player_id FROM devices WHERE device_id = ?) "
        "ORDER BY created_at, rowid LIMIT ? OFFSET ?";
    Statement statement = store_.Query(sql, text, text, ContainsPattern(search), text, limit, offset);
    while (statement.Step()) {
      AccountListing listing;
      listing.player_id = statement.Text(0);
      listing.display_name = statement.Text(1);
      listing.created_at = FromUnixMillis(statement.Int(2));
      listing.banned = statement.Int(3) != 0;
      if (statement.Int(4) != 0) listing.last_login_at = FromUnixMillis(statement.Int(4));
      out.push_back(std::move(listing));
    }
  }
  for (AccountListing& listing : out) {
    Statement devices =
        store_.Query("SELECT device_id FROM devices WHERE player_id = ? ORDER BY device_id", listing.player_id);
    while (devices.Step()) listing.devices.push_back(devices.Text(0));
  }
  return out;
}

bool Accounts::Exists(std::string_view player_id) {
  return store_.Query("SELECT 1 FROM accounts WHERE player_id = ?", player_id).Step();
}

}  // namespace dustup::services::backend
