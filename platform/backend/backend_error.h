#pragma once

#include <string>
#include <string_view>

namespace dustup::platform {

// Error codes of the backend service. The game reacts to AccountNotFound (1001),
// AccountBanned (1002), NameNotAvailable (1058), ServiceUnavailable (1123) and
// UsersAlreadyFriends (1183); the others are reported and logged.
enum class BackendErrorCode {
  Success = 0,
  InvalidParams = 1000,
  AccountNotFound = 1001,
  AccountBanned = 1002,
  ItemNotFound = 1047,
  NameNotAvailable = 1058,
  InsufficientFunds = 1059,
  PriceMismatch = 1071,
  InvalidSessionTicket = 1074,
  UnknownCurrency = 1080,
  NotFriends = 1085,
  FunctionNotFound = 1090,
  ServiceUnavailable = 1123,
  UsersAlreadyFriends = 1183,
  InternalServerError = 1500,
};

std::string_view BackendErrorCodeName(BackendErrorCode code);

// What an error handler receives. Its text never holds a session ticket, a token or a
// secret, so the game may log it as it is.
struct BackendError {
  BackendErrorCode Error = BackendErrorCode::InternalServerError;
  std::string ErrorMessage;

  int Code() const { return static_cast<int>(Error); }
  // "AccountBanned (1002): the account is banned"
  std::string GenerateErrorReport() const;
};

}  // namespace dustup::platform
