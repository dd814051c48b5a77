#include "services/backend/accounts.h"

#include <algorithm>
#include <cctype>

#include "services/backend/crypto.h"
#include "services/backend/display_names.h"
#include "services/backend/limits.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

std::string NewPlayerId() {
  std::string id = crypto::RandomHex(8);
  std::transform(id.begin(), id.end(), id.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return id;
}

Error NotFound() { return MakeError(ErrorCode::AccountNotFound, "no such account"); }

std::optional<AccountInfo> ReadInfo(Statement& statement) {
  if (!statement.Step()) return std::nullopt;
  return AccountInfo{statement.Text(0), statement.Text(1), FromUnixMillis(statement.Int(2))};
}

}  // namespace

Accounts::Accounts(Store& store, std::chrono::seconds session_lifetime)
    : store_(store), session_lifetime_(session_lifetime) {}

Result<LoginResult> Accounts::LoginWithDevice(const LoginRequest& request, TimePoint now) {
  if (!TextRules::IsValidName(request.device_id, Limits::kMaxIdBytes)) {
    return MakeError(ErrorCode::InvalidArgument, "the device id is empty or malformed");
  }
  Store::Transaction transaction(store_, Store::Mode::Write);
  LoginResult result;
  Statement device =
      store_.Query("SELECT player_id FROM devices WHERE device_id = ?", request.device_id);
  if (device.Step()) {
    result.player_id = device.Text(0);
  } else if (request.create_account) {
    result.player_id = CreateAccount(request.device_id, now);
    result.newly_created = true;
  } else {
    return MakeError(ErrorCode::AccountNotFound, "no account for this device");
  }
  if (IsBanned(result.player_id)) {
    return MakeError(ErrorCode::AccountBanned, "the account is banned");
  }
  store_.Run("DELETE FROM sessions WHERE expires_at <= ?", ToUnixMillis(now));
  store_.Run("UPDATE accounts SET last_login_at = ? WHERE player_id = ?", ToUnixMillis(now),
             result.player_id);
  result.ticket_expires_at = now + session_lifetime_;
  result.session_ticket = IssueTicket(result.player_id, result.ticket_expires_at);
  transaction.Commit();
  return result;
}

std::string Accounts::CreateAccount(const std::string& device_id, TimePoint now) {
  std::string player_id;
  do {
    player_id = NewPlayerId();
  } while (Exists(player_id));
  store_.Run("INSERT INTO accounts(player_id, created_at) VALUES (?, ?)", player_id,
             ToUnixMillis(now));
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

std::string Accounts::IssueTicket(const std::string& player_id, TimePoint expires_at) {
  // Only a hash is stored, so a copy of the store does not hand out live sessions.
  std::string ticket = crypto::RandomHex(32);
  store_.Run("INSERT INTO sessions(ticket_hash, player_id, expires_at) VALUES (?, ?, ?)",
             crypto::Sha256Hex(ticket), player_id, ToUnixMillis(expires_at));
  return ticket;
}

Result<std::string> Accounts::Authenticate(std::string_view ticket, TimePoint now) {
  Error invalid =
      MakeError(ErrorCode::InvalidSessionTicket, "not logged in, or the session expired");
  if (ticket.empty() || ticket.size() > Limits::kMaxIdBytes) return invalid;
  Store::Transaction transaction(store_, Store::Mode::Read);
  Statement session = store_.Query(
      "SELECT s.player_id, a.banned FROM sessions s JOIN accounts a USING (player_id) "
      "WHERE s.ticket_hash = ? AND s.expires_at > ?",
      crypto::Sha256Hex(ticket), ToUnixMillis(now));
  if (!session.Step()) return invalid;
  if (session.Int(1) != 0) return MakeError(ErrorCode::AccountBanned, "the account is banned");
  return session.Text(0);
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

Result<Done> Accounts::SetBanned(std::string_view player_id, bool banned) {
  Store::Transaction transaction(store_, Store::Mode::Write);
  store_.Run("UPDATE accounts SET banned = ? WHERE player_id = ?", banned ? 1 : 0, player_id);
  if (store_.ChangedRows() == 0) return NotFound();
  transaction.Commit();
  return Done{};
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

std::vector<AccountListing> Accounts::List(int offset, int limit) {
  std::vector<AccountListing> out;
  Statement statement = store_.Query(
      "SELECT player_id, COALESCE(display_name, ''), created_at, banned FROM accounts "
      "ORDER BY created_at, rowid LIMIT ? OFFSET ?",
      limit, offset);
  while (statement.Step()) {
    out.push_back({statement.Text(0), statement.Text(1), FromUnixMillis(statement.Int(2)),
                   statement.Int(3) != 0});
  }
  return out;
}

bool Accounts::Exists(std::string_view player_id) {
  return store_.Query("SELECT 1 FROM accounts WHERE player_id = ?", player_id).Step();
}

}  // namespace dustup::services::backend
