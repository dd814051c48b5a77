#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/currency_rules.h"
#include "services/backend/result.h"
#include "services/backend/wallet_ledger.h"

namespace dustup::services::backend {

class Catalog;
class Store;

// What a player owns: item instances (timed ones vanish at their expiration) and one
// balance per virtual currency, which never goes below zero.
class Inventory {
 public:
  Inventory(Store& store, Catalog& catalog);

  Result<InventoryResult> Get(const std::string& player_id, TimePoint now);
  // Each change is checked by the rules (when set) and written to the ledger in the
  // transaction that makes it.
  Result<CurrencyChange> Add(const std::string& player_id, const CurrencyRequest& request,
                             TimePoint now, const ClaimEvidence& evidence = {});
  Result<CurrencyChange> Subtract(const std::string& player_id, const CurrencyRequest& request,
                                  TimePoint now);
  void SetRules(CurrencyRules* rules) { rules_ = rules; }
  WalletLedger& ledger() { return ledger_; }
  // Checks the stated price against the catalog; the debit and the grant commit together.
  Result<std::vector<ItemInstance>> Purchase(const std::string& player_id,
                                             const PurchaseRequest& request, TimePoint now);

  // Inside a transaction the caller holds.
  Balances ReadBalances(const std::string& player_id);
  std::vector<ItemInstance> ReadItems(const std::string& player_id, TimePoint now);
  bool CurrencyExists(std::string_view currency);
  // Inside a write transaction the caller holds: what the server gives a player of its
  // own accord (a fee given back), past the rules, with its ledger entry; the new balance.
  std::int64_t Credit(const std::string& player_id, const std::string& currency, std::int64_t amount,
                      const std::string& reason, const std::string& reference, TimePoint now);

 private:
  std::int64_t Balance(const std::string& player_id, std::string_view currency);
  Error CheckAmount(std::string_view currency, std::int64_t amount);
  ItemInstance Grant(const std::string& player_id, const CatalogItem& item,
                     const PurchaseRequest& request, TimePoint now);

  Store& store_;
  Catalog& catalog_;
  WalletLedger ledger_;
  CurrencyRules* rules_ = nullptr;
};

}  // namespace dustup::services::backend
