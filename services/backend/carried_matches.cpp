#include "services/backend/carried_matches.h"

#include <utility>

#include "services/backend/inventory.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

constexpr const char* kOpen = "open";        // fees may have been taken; no verdict yet
constexpr const char* kDecided = "decided";  // a verdict whose prize is due
constexpr const char* kSettled = "settled";  // nothing more is owed

// The ledger's reason for a fee given back; its reference is the match, so each fee is
// given back once.
constexpr const char* kRefund = "EntryFeeRefund";

constexpr const char* kColumns =
    "SELECT match_id, room, player_a, player_b, mode, fee_currency, fee, prize_currency, prize, formed_at, "
    "winner, how, state FROM carried_matches ";

}  // namespace

CarriedMatches::CarriedMatches(Store& store, Inventory& inventory, std::string carrier)
    : store_(store), inventory_(inventory), carrier_(std::move(carrier)) {}

void CarriedMatches::Upsert(const TrackedMatch& match, const std::string& state) {
  if (match.players.size() != 2) return;  // the relay's rooms hold two
  // A verdict moves only a match still open: a settled one stays settled.
  store_.Run(
      "INSERT INTO carried_matches(match_id, room, player_a, player_b, mode, fee_currency, fee, "
      "prize_currency, prize, formed_at, winner, how, state, carrier) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) "
      "ON CONFLICT(match_id) DO UPDATE SET winner = ?11, how = ?12, state = ?13 "
      "WHERE carried_matches.state = 'open' AND ?13 != 'open'",
      match.id, match.room, match.players[0], match.players[1], match.terms.mode, match.terms.fee.currency,
      match.terms.fee.value, match.terms.reward.currency, match.terms.reward.value,
      ToUnixMillis(match.formed_at), match.winner, match.how, state, carrier_);
}

void CarriedMatches::FeeTaken(const TrackedMatch& match, const std::string& player) {
  if (match.terms.fee.value <= 0) return;
  Upsert(match, kOpen);
  store_.Run(
      "INSERT INTO carried_match_fees(match_id, player_id, currency, amount) VALUES (?, ?, ?, ?) "
      "ON CONFLICT(match_id, player_id) DO NOTHING",
      match.id, player, match.terms.fee.currency, match.terms.fee.value);
}

void CarriedMatches::Decided(const TrackedMatch& match, TimePoint now) {
  if (match.winner.empty()) {
    Upsert(match, kOpen);
    Refund(match.id, now);
    return;
  }
  Upsert(match, match.terms.reward.value > 0 ? kDecided : kSettled);
}

void CarriedMatches::Close(const std::string& match_id) {
  store_.Run("UPDATE carried_matches SET state = ? WHERE match_id = ?", kSettled, match_id);
}

int CarriedMatches::Refund(const std::string& match_id, TimePoint now) {
  struct Fee {
    std::string player;
    std::string currency;
    std::int64_t amount;
  };
  std::vector<Fee> fees;
  {
    Statement rows = store_.Query(
        "SELECT player_id, currency, amount FROM carried_match_fees WHERE match_id = ? AND refunded = 0 "
        "ORDER BY player_id",
        match_id);
    while (rows.Step()) fees.push_back({rows.Text(0), rows.Text(1), rows.Int(2)});
  }
  int given_back = 0;
  for (const Fee& fee : fees) {
    // The ledger's reference makes the refund once, whatever this table says.
    if (!inventory_.ledger().HasEntry(fee.player, kRefund, match_id)) {
      inventory_.Credit(fee.player, fee.currency, fee.amount, kRefund, match_id, now);
      ++given_back;
    }
    store_.Run("UPDATE carried_match_fees SET refunded = 1 WHERE match_id = ? AND player_id = ?", match_id,
               fee.player);
  }
  Close(match_id);
  return given_back;
}

bool CarriedMatches::Settled(const std::string& match_id) {
  Statement row = store_.Query("SELECT state FROM carried_matches WHERE match_id = ?", match_id);
  return row.Step() && row.Text(0) == kSettled;
}

std::vector<TrackedMatch> CarriedMatches::Read(Statement& rows, TimePoint now) {
  std::vector<TrackedMatch> matches;
  while (rows.Step()) {
    TrackedMatch match;
    match.id = rows.Text(0);
    match.room = rows.Text(1);
    match.players = {rows.Text(2), rows.Text(3)};
    match.terms.mode = rows.Text(4);
    match.terms.fee = {rows.Int(6), rows.Text(5)};
    match.terms.reward = {rows.Int(8), rows.Text(7)};
    match.formed_at = FromUnixMillis(rows.Int(9));
    match.winner = rows.Text(10);
    match.how = rows.Text(11);
    if (rows.Text(12) != kOpen) match.decided_at = now;
    matches.push_back(std::move(match));
  }
  return matches;
}

std::vector<TrackedMatch> CarriedMatches::Unsettled(TimePoint now) {
  // Another server's matches may still be being played on its relay.
  Statement rows =
      store_.Query(std::string(kColumns) + "WHERE state != 'settled' AND carrier = ? ORDER BY formed_at", carrier_);
  return Read(rows, now);
}

std::optional<TrackedMatch> CarriedMatches::LatestDecided(const std::string& room, const std::string& player,
                                                          TimePoint now) {
  Statement rows = store_.Query(std::string(kColumns) +
                                    "WHERE room = ? AND (player_a = ? OR player_b = ?) AND winner != '' "
                                    "ORDER BY formed_at DESC LIMIT 1",
                                room, player, player);
  std::vector<TrackedMatch> matches = Read(rows, now);
  if (matches.empty()) return std::nullopt;
  return matches.front();
}

}  // namespace dustup::services::backend
