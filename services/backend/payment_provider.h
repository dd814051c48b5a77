#pragma once

#include <cstdint>
#include <string>

#include "services/backend/result.h"

namespace dustup::services::backend {

// Who took the player's money for a gold pack: the phone's store hands the player a
// receipt, and only the provider that issued it can say what it paid for. A real store
// (its server-side purchase check) plugs in here; the server grants a pack only on its
// word, and each receipt once.
class PaymentProvider {
 public:
  virtual ~PaymentProvider() = default;

  // The gold the receipt paid for, bought by this player; an error when the provider
  // did not issue it, it belongs to someone else, or it was refunded.
  virtual Result<std::int64_t> Verify(const std::string& player, const std::string& receipt) = 0;
  // A short name for the log and the start-up line.
  virtual std::string Name() const = 0;
};

}  // namespace dustup::services::backend
