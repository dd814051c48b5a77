#pragma once

#include <memory>

#include "platform/device/payment_sheet.h"
#include "services/backend/sandbox_payment_provider.h"

namespace dustup::wiring {

// The embedded default's store: every pack is paid at once with a receipt from the
// sandbox provider that the embedded backend checks receipts with.
class SandboxPaymentSheet : public platform::PaymentSheet {
 public:
  explicit SandboxPaymentSheet(std::shared_ptr<services::backend::SandboxPaymentProvider> provider)
      : provider_(std::move(provider)) {}

  std::optional<std::string> Pay(int gold) override;

 private:
  std::shared_ptr<services::backend::SandboxPaymentProvider> provider_;
};

}  // namespace dustup::wiring
