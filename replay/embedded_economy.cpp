#include "replay/embedded_economy.h"

#include "replay/headless_duel_replayer.h"

namespace dustup::replay {

std::shared_ptr<services::backend::SandboxPaymentProvider> EquipEmbeddedEconomy(services::backend::BackendCore& core) {
  auto payments = std::make_shared<services::backend::SandboxPaymentProvider>();
  core.SetPaymentProvider(payments);
  core.SetDuelReplayer(std::make_shared<HeadlessDuelReplayer>(core));
  return payments;
}

}  // namespace dustup::replay
