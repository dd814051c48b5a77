#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/backend/clock.h"

namespace dustup::services::backend {

class Store;

// One balance change: who, in what, by how much, why, and the balance it left.
struct LedgerEntry {
  std::int64_t entry_id = 0;
  std::string player_id;
  std::string currency;
  std::int64_t amount = 0;  // negative for money taken
  std::string reason;
  std::string reference;
  TimePoint at;
  std::int64_t balance_after = 0;
};

// Every change of a balance, written in the transaction that makes it, so a balance can
// always be explained and replayed. Entries are never changed or removed.
class WalletLedger {
 public:
  explicit WalletLedger(Store& store);

  // Inside a write transaction the caller holds.
  void Write(const LedgerEntry& entry);

  // Inside a transaction the caller holds.
  bool HasEntry(const std::string& player_id, const std::string& reason,
                const std::string& reference);
  std::optional<LedgerEntry> Latest(const std::string& player_id, const std::string& reason);
  // Entries of one reason, and optionally one reference, written at `since` or later.
  int CountSince(const std::string& player_id, const std::string& reason, TimePoint since,
                 const std::optional<std::string>& reference = std::nullopt);
  // Entries of one reason written at `since` or later whose reference ends with `suffix`.
  int CountEndingWith(const std::string& player_id, const std::string& reason, TimePoint since,
                      const std::string& suffix);
  // Entries of one reason written after the entry `after_entry` (0: all of them).
  int CountAfter(const std::string& player_id, const std::string& reason, std::int64_t after_entry,
                 const std::optional<std::string>& reference = std::nullopt);
  // Newest first; an empty player id lists every player.
  std::vector<LedgerEntry> Recent(const std::string& player_id, int limit);

 private:
  Store& store_;
};

}  // namespace dustup::services::backend
