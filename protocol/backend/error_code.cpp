/*
 * Turns backend error codes into names and whole errors into log text. DescribeError builds on
 * ErrorCodeName, and http_api.cpp uses the same names both to fill an answer's "error" field and
 * to tell known code numbers from unknown ones.
 */
#include "protocol/backend/error_code.h"

namespace dustup::protocol::backend {

std::string_view ErrorCodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::Ok:
      return "Ok";
    case ErrorCode::InvalidArgument:
      return "InvalidArgument";
    case ErrorCode::AccountNotFound:
      return "AccountNotFound";
    case ErrorCode::AccountBanned:
      return "AccountBanned";
    case ErrorCode::ItemNotFound:
      return "ItemNotFound";
    case ErrorCode::NameNotAvailable:
      return "NameNotAvailable";
    case ErrorCode::InsufficientFunds:
      return "InsufficientFunds";
    case ErrorCode::PriceMismatch:
      return "PriceMismatch";
    case ErrorCode::InvalidSessionTicket:
      return "InvalidSessionTicket";
    case ErrorCode::UnknownCurrency:
      return "UnknownCurrency";
    case ErrorCode::NotFriends:
      return "NotFriends";
    case ErrorCode::FunctionNotFound:
      return "FunctionNotFound";
    case ErrorCode::ServiceUnavailable:
      return "ServiceUnavailable";
    case ErrorCode::UsersAlreadyFriends:
      return "UsersAlreadyFriends";
    case ErrorCode::InternalError:
      return "InternalError";
    case ErrorCode::TooManyRequests:
      return "TooManyRequests";
    case ErrorCode::QuotaExceeded:
      return "QuotaExceeded";
    case ErrorCode::DeviceTokenTaken:
      return "DeviceTokenTaken";
  }
  // Reached by a number cast to ErrorCode that matches no case. IsKnown in http_api.cpp compares
  // with this exact text, so changing it here alone would make unknown numbers pass as known.
  return "Unknown";
}

std::string DescribeError(const Error& error) {
  std::string text(ErrorCodeName(error.code));
  text += " (" + std::to_string(static_cast<int>(error.code)) + ")";
  // Without a message the colon is left off too, as in "ItemNotFound (1047)".
  if (!error.message.empty()) text += ": " + error.message;
  return text;
}

}  // namespace dustup::protocol::backend
