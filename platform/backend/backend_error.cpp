/*
 * Turns a backend error into one line of text: the code's name, its number in brackets and, when
 * there is one, the message.
 */
#include "platform/backend/backend_error.h"

namespace dustup::platform {

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// code added to the enum but not here. The views refer to string literals and stay valid for the
// whole run.
std::string_view BackendErrorCodeName(BackendErrorCode code) {
  switch (code) {
    case BackendErrorCode::Success:
      return "Success";
    case BackendErrorCode::InvalidParams:
      return "InvalidParams";
    case BackendErrorCode::AccountNotFound:
      return "AccountNotFound";
    case BackendErrorCode::AccountBanned:
      return "AccountBanned";
    case BackendErrorCode::ItemNotFound:
      return "ItemNotFound";
    case BackendErrorCode::NameNotAvailable:
      return "NameNotAvailable";
    case BackendErrorCode::InsufficientFunds:
      return "InsufficientFunds";
    case BackendErrorCode::PriceMismatch:
      return "PriceMismatch";
    case BackendErrorCode::InvalidSessionTicket:
      return "InvalidSessionTicket";
    case BackendErrorCode::UnknownCurrency:
      return "UnknownCurrency";
    case BackendErrorCode::NotFriends:
      return "NotFriends";
    case BackendErrorCode::FunctionNotFound:
      return "FunctionNotFound";
    case BackendErrorCode::ServiceUnavailable:
      return "ServiceUnavailable";
    case BackendErrorCode::UsersAlreadyFriends:
      return "UsersAlreadyFriends";
    case BackendErrorCode::InternalServerError:
      return "InternalServerError";
  }
  // Reached when the enum holds a number that is not listed; GenerateErrorReport then gives
  // "Unknown (1234)" for 1234, so the number is not lost.
  return "Unknown";
}

std::string BackendError::GenerateErrorReport() const {
  std::string report(BackendErrorCodeName(Error));
  report += " (" + std::to_string(Code()) + ")";
  if (!ErrorMessage.empty()) report += ": " + ErrorMessage;
  return report;
}

}  // namespace dustup::platform
