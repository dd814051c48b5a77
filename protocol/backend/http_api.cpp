/*
 * Carries backend errors over HTTP and reads what a request brings in. On the way out, StatusFor
 * picks the status and ErrorBody writes the code, name and message; on the way back,
 * ErrorFromAnswer rebuilds the Error from that body, or from the status when the body is no help.
 * ParseBody and TicketOf take the request's JSON object and session ticket.
 */
#include "protocol/backend/http_api.h"

#include "protocol/relay/wire.h"

namespace dustup::protocol::backend::http {

// Several codes share a status, so the status alone can't be turned back into the code; the body's
// "code" field keeps them apart.
int StatusFor(ErrorCode code) {
  switch (code) {
    case ErrorCode::Ok:
      return 200;
    case ErrorCode::InvalidArgument:
    case ErrorCode::UnknownCurrency:
      return 400;
    case ErrorCode::InvalidSessionTicket:
      return 401;
    case ErrorCode::AccountBanned:
      return 403;
    case ErrorCode::AccountNotFound:
    case ErrorCode::ItemNotFound:
    case ErrorCode::FunctionNotFound:
      return 404;
    case ErrorCode::NameNotAvailable:
    case ErrorCode::InsufficientFunds:
    case ErrorCode::PriceMismatch:
    case ErrorCode::NotFriends:
    case ErrorCode::UsersAlreadyFriends:
      return 409;
    case ErrorCode::ServiceUnavailable:
      return 503;
    case ErrorCode::InternalError:
      return 500;
    case ErrorCode::TooManyRequests:
      return 429;
    case ErrorCode::QuotaExceeded:
    case ErrorCode::DeviceTokenTaken:
      return 409;
  }
  return 500;
}

nlohmann::json ErrorBody(const Error& error) {
  return {{"code", static_cast<int>(error.code)},
          {"error", std::string(ErrorCodeName(error.code))},
          {"errorMessage", error.message}};
}

namespace {

// Coarse fallback for answers without a usable code. A 409 becomes InternalError here, because
// StatusFor gives that status to several codes.
ErrorCode CodeForStatus(int status) {
  if (status == 400 || status == 413) return ErrorCode::InvalidArgument;
  if (status == 401) return ErrorCode::InvalidSessionTicket;
  if (status == 503 || status == 502 || status == 504) return ErrorCode::ServiceUnavailable;
  return ErrorCode::InternalError;
}

// Ok is ruled out, so a body with code 0 can't turn a failure into a success. 1003 has no name and
// is unknown too.
bool IsKnown(int code) {
  return code != static_cast<int>(ErrorCode::Ok) &&
         ErrorCodeName(static_cast<ErrorCode>(code)) != "Unknown";
}

}  // namespace

Error ErrorFromAnswer(int status, std::string_view body) {
  std::string problem;
  std::optional<nlohmann::json> parsed = relay::ParseObject(body, kMaxJsonDepth, &problem);
  if (parsed) {
    auto code = parsed->find("code");
    auto message = parsed->find("errorMessage");
    if (code != parsed->end() && code->is_number_integer() && IsKnown(code->get<int>())) {
      return Error{static_cast<ErrorCode>(code->get<int>()),
                   message != parsed->end() && message->is_string() ? message->get<std::string>()
                                                                    : std::string()};
    }
  }
  // Reached when the body isn't a JSON object, or its code is missing, not an integer or unknown.
  return Error{CodeForStatus(status),
               "the backend answered with status " + std::to_string(status)};
}

std::optional<nlohmann::json> ParseBody(std::string_view body, std::string* problem) {
  // Checked before parsing, so an oversized body costs no parse.
  if (body.size() > kMaxBodyBytes) {
    if (problem != nullptr) *problem = "body too large";
    return std::nullopt;
  }
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return nlohmann::json::object();
  return relay::ParseObject(body, kMaxJsonDepth, problem);
}

std::string TicketOf(std::string_view authorization) {
  // substr shortens to what is there, so a value shorter than the prefix simply compares unequal.
  // The match is case-sensitive.
  if (authorization.substr(0, kBearerPrefix.size()) != kBearerPrefix) return {};
  return std::string(authorization.substr(kBearerPrefix.size()));
}

}  // namespace dustup::protocol::backend::http
