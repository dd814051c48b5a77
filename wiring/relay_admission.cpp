/*
 * Connects relay admission to the backend through two lambdas: one answers token checks, the other
 * passes the banned flag on, whether true or false.
 */
#include "wiring/relay_admission.h"

namespace dustup::wiring {

services::relay::TokenVerifier RealtimeTokenVerifier(services::backend::BackendCore& backend) {
  return [&backend](const std::string& user, const std::string& token) {
    return backend.VerifyRealtimeSignature(user, token);
  };
}

void ForwardBans(services::backend::BackendCore& backend, services::relay::RelayCore& relay) {
  backend.SetBanListener(
      [&relay](const std::string& player, bool banned) { relay.SetBanned(player, banned); });
}

// Null replaces the lambda that holds the relay reference.
void StopForwardingBans(services::backend::BackendCore& backend) { backend.SetBanListener(nullptr); }

}  // namespace dustup::wiring
