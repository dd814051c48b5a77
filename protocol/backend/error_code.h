#pragma once

#include <string>
#include <string_view>

namespace dustup::protocol::backend {

// The numbers the game reacts to are fixed by the clients already in players' hands;
// the rest are ours and only need to stay stable once shipped.
enum class ErrorCode {
  Ok = 0,
  InvalidArgument = 1000,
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
  InternalError = 1500,
  TooManyRequests = 1600,
  QuotaExceeded = 1601,
  DeviceTokenTaken = 1602,
};

// Readable name of a code, e.g. "AccountBanned"; unknown numbers read "Unknown".
std::string_view ErrorCodeName(ErrorCode code);

struct Error {
  ErrorCode code = ErrorCode::InternalError;
  std::string message;
};

// "AccountBanned (1002): The account is banned." Messages never carry tickets or
// secrets, so this is safe to log.
std::string DescribeError(const Error& error);

}  // namespace dustup::protocol::backend
