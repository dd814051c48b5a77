#pragma once

#include <memory>

#include "services/backend/backend_core.h"
#include "services/backend/sandbox_payment_provider.h"

namespace dustup::replay {

// The embedded default's economy: computer duels replayed as on a real server, and gold
// packs paid through the sandbox store. The provider is handed to the phones' payment
// sheets (wiring::SandboxPaymentSheet).
std::shared_ptr<services::backend::SandboxPaymentProvider> EquipEmbeddedEconomy(services::backend::BackendCore& core);

}  // namespace dustup::replay
