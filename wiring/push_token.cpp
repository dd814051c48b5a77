/*
 * Hashes a fixed label line followed by the device id, then prefixes the hex digest.
 */
#include "wiring/push_token.h"

#include "services/backend/crypto.h"

namespace dustup::wiring {

std::string PushTokenFor(std::string_view device_id) {
  std::string text = "dustup push token\n";
  text += device_id;
  return "push-" + services::backend::crypto::Sha256Hex(text);
}

}  // namespace dustup::wiring
