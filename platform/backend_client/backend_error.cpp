/*
 * Builds an error's report from the protocol's name for the code, its number and any message.
 */
#include "platform/backend_client/backend_error.h"

namespace dustup::platform {

std::string BackendError::GenerateErrorReport() const {
  std::string report(protocol::backend::ErrorCodeName(Error));
  report += " (" + std::to_string(Code()) + ")";
  if (!ErrorMessage.empty()) report += ": " + ErrorMessage;
  return report;
}

}  // namespace dustup::platform
