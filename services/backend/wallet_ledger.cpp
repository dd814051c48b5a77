#include "services/backend/wallet_ledger.h"

#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

// The order of the columns must match the indexes in ReadEntry. The trailing space matters too, as
// callers append WHERE or ORDER BY directly.
constexpr const char* kColumns =
    "SELECT entry_id, player_id, currency, amount, reason, reference, at, balance_after "
    "FROM wallet_ledger ";

// Expects a row selected with kColumns on which Step has just succeeded.
LedgerEntry ReadEntry(const Statement& row) {
  return LedgerEntry{row.Int(0),  row.Text(1), row.Text(2),
                     row.Int(3),  row.Text(4), row.Text(5),
                     FromUnixMillis(row.Int(6)), row.Int(7)};
}

}  // namespace

WalletLedger::WalletLedger(Store& store) : store_(store) {}

// The entry_id of the argument is not used; the insert leaves that column to the database.
// balance_after is stored as given, so the caller must have worked it out already.
void WalletLedger::Write(const LedgerEntry& entry) {
  store_.Run(
      "INSERT INTO wallet_ledger(player_id, currency, amount, reason, reference, at, "
      "balance_after) VALUES (?, ?, ?, ?, ?, ?, ?)",
      entry.player_id, entry.currency, entry.amount, entry.reason, entry.reference,
      ToUnixMillis(entry.at), entry.balance_after);
}

// All three values must match. The row's content is not needed, so a successful Step is the
// answer.
bool WalletLedger::HasEntry(const std::string& player_id, const std::string& reason,
                            const std::string& reference) {
  return store_
      .Query("SELECT 1 FROM wallet_ledger WHERE player_id = ? AND reason = ? AND reference = ?",
             player_id, reason, reference)
      .Step();
}

std::optional<LedgerEntry> WalletLedger::Latest(const std::string& player_id,
                                                const std::string& reason) {
  Statement row = store_.Query(std::string(kColumns) +
                                   "WHERE player_id = ? AND reason = ? ORDER BY entry_id DESC LIMIT 1",
                               player_id, reason);
  if (!row.Step()) return std::nullopt;
  return ReadEntry(row);
}

// The lower bound is inclusive, so an entry written exactly at `since` is counted. Without a
// reference that column is not looked at, whereas an empty string given as the reference matches
// only entries whose reference is empty.
int WalletLedger::CountSince(const std::string& player_id, const std::string& reason,
                             TimePoint since, const std::optional<std::string>& reference) {
  Statement row =
      reference ? store_.Query("SELECT COUNT(*) FROM wallet_ledger WHERE player_id = ? AND "
                               "reason = ? AND at >= ? AND reference = ?",
                               player_id, reason, ToUnixMillis(since), *reference)
                : store_.Query("SELECT COUNT(*) FROM wallet_ledger WHERE player_id = ? AND "
                               "reason = ? AND at >= ?",
                               player_id, reason, ToUnixMillis(since));
  return row.Step() ? static_cast<int>(row.Int(0)) : 0;
}

int WalletLedger::CountEndingWith(const std::string& player_id, const std::string& reason,
                                  TimePoint since, const std::string& suffix) {
  // Compared here rather than with LIKE, which the two stores fold differently; the
  // index on (player, reason, time) keeps the rows to a day of one player's prizes.
  Statement rows = store_.Query(
      "SELECT reference FROM wallet_ledger WHERE player_id = ? AND reason = ? AND at >= ?",
      player_id, reason, ToUnixMillis(since));
  int count = 0;
  while (rows.Step()) {
    const std::string reference = rows.Text(0);
    if (reference.size() >= suffix.size() &&
        reference.compare(reference.size() - suffix.size(), suffix.size(), suffix) == 0) {
      ++count;
    }
  }
  return count;
}

// The bound is exclusive: with `after_entry` 7, counting starts at entry 8. The entry_id from
// Latest can be passed to count what came after that entry, unaffected by entries sharing a
// timestamp.
int WalletLedger::CountAfter(const std::string& player_id, const std::string& reason,
                             std::int64_t after_entry, const std::optional<std::string>& reference) {
  Statement row =
      reference ? store_.Query("SELECT COUNT(*) FROM wallet_ledger WHERE player_id = ? AND "
                               "reason = ? AND entry_id > ? AND reference = ?",
                               player_id, reason, after_entry, *reference)
                : store_.Query("SELECT COUNT(*) FROM wallet_ledger WHERE player_id = ? AND "
                               "reason = ? AND entry_id > ?",
                               player_id, reason, after_entry);
  return row.Step() ? static_cast<int>(row.Int(0)) : 0;
}

// The player filter sits in the query, so `limit` counts that player's own entries and not the
// ledger's newest ones.
std::vector<LedgerEntry> WalletLedger::Recent(const std::string& player_id, int limit) {
  Statement rows =
      player_id.empty()
          ? store_.Query(std::string(kColumns) + "ORDER BY entry_id DESC LIMIT ?", limit)
          : store_.Query(std::string(kColumns) + "WHERE player_id = ? ORDER BY entry_id DESC LIMIT ?",
                         player_id, limit);
  std::vector<LedgerEntry> entries;
  while (rows.Step()) entries.push_back(ReadEntry(rows));
  return entries;
}

}  // namespace dustup::services::backend
