#pragma once

#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"

namespace dustup::wiring {

// How an embedded relay admits players, as dustup-server's does: a token's signature and
// expiry checked without the store, and every ban made through the backend passed on to
// the relay, which ends that player's connections. Nothing reads the store under any of
// the relay's locks.
services::relay::TokenVerifier RealtimeTokenVerifier(services::backend::BackendCore& backend);
// The relay must outlive the backend's use of it, or be unhooked with StopForwardingBans.
void ForwardBans(services::backend::BackendCore& backend, services::relay::RelayCore& relay);
void StopForwardingBans(services::backend::BackendCore& backend);

}  // namespace dustup::wiring
