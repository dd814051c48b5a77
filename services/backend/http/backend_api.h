#pragma once

#include "services/backend/backend_core.h"
#include "services/backend/http/api_router.h"

// The backend's HTTP API: one thin handler per operation over the core, grouped the way
// the core is. Each Add…Routes puts its group's handlers on the router.
namespace dustup::services::backend::http {

void AddAccountRoutes(ApiRouter& router, BackendCore& core);
void AddWalletRoutes(ApiRouter& router, BackendCore& core);
void AddDataRoutes(ApiRouter& router, BackendCore& core);
void AddStatisticsRoutes(ApiRouter& router, BackendCore& core);
void AddSocialRoutes(ApiRouter& router, BackendCore& core);
void AddPushRoutes(ApiRouter& router, BackendCore& core);

// Every route of the API.
void AddBackendRoutes(ApiRouter& router, BackendCore& core);

}  // namespace dustup::services::backend::http
