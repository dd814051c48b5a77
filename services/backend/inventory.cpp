#include "services/backend/inventory.h"

#include <limits>

#include "services/backend/catalog.h"
#include "services/backend/crypto.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

// Balances are computed in 64 bits but reported as std::int32_t, so this ceiling is what keeps the
// narrowing casts in MakeChange and ReadBalances exact.
constexpr std::int64_t kMaxBalance = std::numeric_limits<std::int32_t>::max();

CurrencyChange MakeChange(const std::string& player_id, std::string_view currency,
                          std::int64_t balance, std::int64_t change) {
  return CurrencyChange{player_id, std::string(currency), static_cast<std::int32_t>(balance),
                        static_cast<std::int32_t>(change)};
}

}  // namespace

Inventory::Inventory(Store& store, Catalog& catalog)
    : store_(store), catalog_(catalog), ledger_(store) {}

bool Inventory::CurrencyExists(std::string_view currency) {
  return store_.Query("SELECT 1 FROM currencies WHERE code = ?", currency).Step();
}

// A player without a wallet row for the currency has a balance of 0; the row appears with the
// first Add.
std::int64_t Inventory::Balance(const std::string& player_id, std::string_view currency) {
  Statement row = store_.Query("SELECT balance FROM wallets WHERE player_id = ? AND currency = ?",
                               player_id, currency);
  return row.Step() ? row.Int(0) : 0;
}

// The player filter belongs in the join condition: moved to a WHERE clause it would drop the
// currencies for which the player has no wallet row, which COALESCE now reports as 0.
Balances Inventory::ReadBalances(const std::string& player_id) {
  // Every currency of the title shows, also one added after the account was made.
  Statement rows = store_.Query(
      "SELECT c.code, COALESCE(w.balance, 0) FROM currencies c "
      "LEFT JOIN wallets w ON w.currency = c.code AND w.player_id = ? ORDER BY c.code",
      player_id);
  Balances balances;
  while (rows.Step()) balances[rows.Text(0)] = static_cast<std::int32_t>(rows.Int(1));
  return balances;
}

// Expired rows may still be in the table, so the query filters them: an instance whose expires_at
// equals now is already gone, matching the <= of the delete in Purchase. The left join keeps items
// that are no longer in the catalog, with an empty display name, and instance_id settles the order
// of equal purchase times.
std::vector<ItemInstance> Inventory::ReadItems(const std::string& player_id, TimePoint now) {
  Statement rows = store_.Query(
      "SELECT i.instance_id, i.catalog_version, i.item_id, COALESCE(c.display_name, ''), "
      "i.unit_currency, i.unit_price, i.purchased_at, i.expires_at FROM inventory i "
      "LEFT JOIN catalog_items c ON c.catalog_version = i.catalog_version AND c.item_id = "
      "i.item_id "
      "WHERE i.player_id = ? AND (i.expires_at IS NULL OR i.expires_at > ?) "
      "ORDER BY i.purchased_at, i.instance_id",
      player_id, ToUnixMillis(now));
  std::vector<ItemInstance> items;
  while (rows.Step()) {
    ItemInstance item{rows.Text(0),
                      rows.Text(1),
                      rows.Text(2),
                      rows.Text(3),
                      rows.Text(4),
                      static_cast<std::uint32_t>(rows.Int(5)),
                      FromUnixMillis(rows.Int(6)),
                      std::nullopt};
    // NULL means the item has no expiration, so the optional stays empty.
    if (!rows.IsNull(7)) item.expiration = FromUnixMillis(rows.Int(7));
    items.push_back(std::move(item));
  }
  return items;
}

Result<InventoryResult> Inventory::Get(const std::string& player_id, TimePoint now) {
  // One transaction spans both reads, so that items and balances belong to the same state of the
  // store.
  Store::Transaction transaction(store_, Store::Mode::Read);
  return InventoryResult{ReadItems(player_id, now), ReadBalances(player_id)};
}

// Success is an Error with code Ok, so callers compare the code. The currency is checked first: an
// unknown one is reported even when the amount is bad too.
Error Inventory::CheckAmount(std::string_view currency, std::int64_t amount) {
  if (!CurrencyExists(currency)) {
    return MakeError(ErrorCode::UnknownCurrency, "the title has no such currency");
  }
  // A negative amount would reverse the operation: subtracting -5 from 10 would pass the funds
  // check and leave 15. Zero is allowed.
  if (amount < 0 || amount > kMaxBalance) {
    return MakeError(ErrorCode::InvalidArgument, "the amount must be between 0 and 2147483647");
  }
  return MakeError(ErrorCode::Ok, "");
}

Result<CurrencyChange> Inventory::Add(const std::string& player_id, const CurrencyRequest& request,
                                      TimePoint now, const ClaimEvidence& evidence) {
  Store::Transaction transaction(store_, Store::Mode::Write);
  const std::string& currency = request.currency;
  if (Error error = CheckAmount(currency, request.amount); error.code != ErrorCode::Ok) return error;
  std::int64_t balance = Balance(player_id, currency);
  if (balance > kMaxBalance - request.amount) {
    return MakeError(ErrorCode::InvalidArgument, "the balance would pass 2147483647");
  }
  Approval approval{request.reason.empty() ? "Add" : request.reason, request.reference, {}, {}};
  if (rules_ != nullptr) {
    Result<Approval> checked = rules_->CheckAdd(player_id, request, now, evidence);
    if (!checked) return checked.error();
    approval = checked.value();
  }
  Credit(player_id, currency, request.amount, approval.reason, approval.reference, now);
  if (rules_ != nullptr) rules_->Settle(player_id, approval, now);
  transaction.Commit();
  return MakeChange(player_id, currency, balance + request.amount, request.amount);
}

std::int64_t Inventory::Credit(const std::string& player_id, const std::string& currency, std::int64_t amount,
                               const std::string& reason, const std::string& reference, TimePoint now) {
  const std::int64_t balance = Balance(player_id, currency);
  store_.Run(
      "INSERT INTO wallets(player_id, currency, balance) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(player_id, currency) DO UPDATE SET balance = balance + ?3",
      player_id, currency, amount);
  ledger_.Write({0, player_id, currency, amount, reason, reference, now, balance + amount});
  return balance + amount;
}

Result<CurrencyChange> Inventory::Subtract(const std::string& player_id,
                                           const CurrencyRequest& request, TimePoint now) {
  Store::Transaction transaction(store_, Store::Mode::Write);
  const std::string& currency = request.currency;
  if (Error error = CheckAmount(currency, request.amount); error.code != ErrorCode::Ok) return error;
  std::int64_t balance = Balance(player_id, currency);
  if (balance < request.amount) return MakeError(ErrorCode::InsufficientFunds, "not enough currency");
  Approval approval{request.reason.empty() ? "Subtract" : request.reason, request.reference, {}, {}};
  if (rules_ != nullptr) {
    Result<Approval> checked = rules_->CheckSubtract(player_id, request, now);
    if (!checked) return checked.error();
    approval = checked.value();
  }
  store_.Run(
      "UPDATE wallets SET balance = balance - ?3 "
      "WHERE player_id = ?1 AND currency = ?2 AND balance >= ?3",
      player_id, currency, request.amount);
  ledger_.Write({0, player_id, currency, -request.amount, approval.reason, approval.reference, now,
                 balance - request.amount});
  if (rules_ != nullptr) rules_->Settle(player_id, approval, now);
  transaction.Commit();
  return MakeChange(player_id, currency, balance - request.amount, -request.amount);
}

Result<std::vector<ItemInstance>> Inventory::Purchase(const std::string& player_id,
                                                      const PurchaseRequest& request,
                                                      TimePoint now) {
  Store::Transaction transaction(store_, Store::Mode::Write);
  std::optional<CatalogItem> item = catalog_.Find(request.catalog_version, request.item_id);
  if (!item) return MakeError(ErrorCode::ItemNotFound, "the catalog has no such item");
  auto price = item->prices.find(request.currency);
  // The client states the price it saw, and it must match exactly: 90 for an item listed at 100 is
  // refused rather than charged at either price. A currency the item is not sold in gives the same
  // error.
  if (price == item->prices.end() || price->second != request.price) {
    return MakeError(ErrorCode::PriceMismatch, "the price does not match the catalog");
  }
  if (Balance(player_id, request.currency) < request.price) {
    return MakeError(ErrorCode::InsufficientFunds, "not enough currency");
  }
  const std::int64_t balance = Balance(player_id, request.currency);
  // A positive price has passed the funds check, which proves that the wallet row exists, because
  // a missing one reads as 0. A free item may have no row and needs no update.
  if (request.price > 0) {
    store_.Run("UPDATE wallets SET balance = balance - ?3 WHERE player_id = ?1 AND currency = ?2",
               player_id, request.currency, static_cast<std::int64_t>(request.price));
  }
  // Free items too: the spinner's lock is one, and it starts a new period of spins.
  ledger_.Write({0, player_id, request.currency, -static_cast<std::int64_t>(request.price), "Purchase",
                 item->catalog_version + "/" + item->item_id, now,
                 balance - static_cast<std::int64_t>(request.price)});
  // Expired instances are of no use to anyone; a purchase is a good moment to drop them.
  store_.Run("DELETE FROM inventory WHERE player_id = ? AND expires_at <= ?", player_id,
             ToUnixMillis(now));
  ItemInstance granted = Grant(player_id, *item, request, now);
  transaction.Commit();
  return std::vector<ItemInstance>{granted};
}

// Runs inside the transaction of Purchase, so the instance is stored only if the debit is. The
// price paid is saved with the instance, and ReadItems reports that one, whatever the catalog says
// later.
ItemInstance Inventory::Grant(const std::string& player_id, const CatalogItem& item,
                              const PurchaseRequest& request, TimePoint now) {
  ItemInstance instance{crypto::RandomHex(8), item.catalog_version, item.item_id, item.display_name,
                        request.currency,     request.price,        now,          std::nullopt};
  // A lifetime of 3600 seconds bought at 12:00 expires at 13:00; without a lifetime the item
  // stays.
  if (item.lifetime_seconds)
    instance.expiration = now + std::chrono::seconds(*item.lifetime_seconds);
  std::optional<std::int64_t> expires;
  if (instance.expiration) expires = ToUnixMillis(*instance.expiration);
  store_.Run(
      "INSERT INTO inventory(instance_id, player_id, catalog_version, item_id, unit_currency, "
      "unit_price, purchased_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      instance.instance_id, player_id, item.catalog_version, item.item_id, request.currency,
      static_cast<std::int64_t>(request.price), ToUnixMillis(now), expires);
  return instance;
}

}  // namespace dustup::services::backend
