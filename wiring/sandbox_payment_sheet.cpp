#include "wiring/sandbox_payment_sheet.h"

namespace dustup::wiring {

std::optional<std::string> SandboxPaymentSheet::Pay(int gold) {
  if (!provider_ || gold <= 0) return std::nullopt;
  return provider_->Issue(gold);
}

}  // namespace dustup::wiring
