#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "services/backend/payment_provider.h"

namespace dustup::services::backend {

// A store that takes no money: it issues receipts itself and approves only those. For
// the embedded default and the tests; a receipt is bound to the first player who redeems
// it, and the wallet ledger keeps that player from redeeming it twice.
class SandboxPaymentProvider : public PaymentProvider {
 public:
  // A receipt for one pack of `gold`, as a phone's store sheet would return it.
  std::string Issue(std::int64_t gold);

  Result<std::int64_t> Verify(const std::string& player, const std::string& receipt) override;
  std::string Name() const override { return "sandbox"; }

 private:
  struct Issued {
    std::int64_t gold = 0;
    std::string redeemed_by;
  };
  std::mutex mutex_;
  std::map<std::string, Issued> issued_;
};

}  // namespace dustup::services::backend
