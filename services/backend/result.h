#pragma once

#include <utility>
#include <variant>

#include "protocol/backend/error_code.h"

namespace dustup::services::backend {

// The core answers in the protocol module's codes, under its own namespace.
using protocol::backend::DescribeError;
using protocol::backend::Error;
using protocol::backend::ErrorCode;
using protocol::backend::ErrorCodeName;

// Either a value or an Error; the core's operations return these instead of throwing.
template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : state_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<T>(state_); }
  T& value() & { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

// For operations whose success carries nothing.
struct Done {};

inline Error MakeError(ErrorCode code, std::string message) {
  return Error{code, std::move(message)};
}

}  // namespace dustup::services::backend
