/*
 * Registers all operation groups on one router; handlers take the core by reference, so it must
 * outlive the router.
 */
#include "services/backend/http/backend_api.h"

namespace dustup::services::backend::http {

void AddBackendRoutes(ApiRouter& router, BackendCore& core) {
  AddAccountRoutes(router, core);
  AddWalletRoutes(router, core);
  AddDataRoutes(router, core);
  AddStatisticsRoutes(router, core);
  AddSocialRoutes(router, core);
  AddPushRoutes(router, core);
}

}  // namespace dustup::services::backend::http
