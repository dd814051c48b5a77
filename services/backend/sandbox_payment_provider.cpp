#include "services/backend/sandbox_payment_provider.h"

#include "services/backend/crypto.h"

namespace dustup::services::backend {

std::string SandboxPaymentProvider::Issue(std::int64_t gold) {
  std::string receipt = "sandbox-" + crypto::RandomHex(16);
  std::lock_guard<std::mutex> lock(mutex_);
  issued_[receipt] = Issued{gold, {}};
  return receipt;
}

Result<std::int64_t> SandboxPaymentProvider::Verify(const std::string& player, const std::string& receipt) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = issued_.find(receipt);
  if (found == issued_.end()) return MakeError(ErrorCode::PriceMismatch, "the store issued no such receipt");
  Issued& issued = found->second;
  if (!issued.redeemed_by.empty() && issued.redeemed_by != player) {
    return MakeError(ErrorCode::PriceMismatch, "that receipt was redeemed by another player");
  }
  // Bound at the first check, so a grant undone after it may be asked again by its buyer.
  issued.redeemed_by = player;
  return issued.gold;
}

}  // namespace dustup::services::backend
