#pragma once

#include <string>

#include "protocol/backend/error_code.h"

namespace dustup::platform {

// Error codes of the backend service. The game reacts to AccountNotFound (1001),
// AccountBanned (1002), NameNotAvailable (1058), ServiceUnavailable (1123) and
// UsersAlreadyFriends (1183); the others are reported and logged.
using BackendErrorCode = protocol::backend::ErrorCode;

// What an error handler receives. Its text never holds a session ticket, a token or a
// secret, so the game may log it as it is.
struct BackendError {
  BackendErrorCode Error = BackendErrorCode::InternalError;
  std::string ErrorMessage;

  int Code() const { return static_cast<int>(Error); }
  // "AccountBanned (1002): the account is banned"
  std::string GenerateErrorReport() const;
};

}  // namespace dustup::platform
