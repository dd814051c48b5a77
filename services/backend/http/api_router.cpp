#include "services/backend/http/api_router.h"

#include <exception>

#include "services/log/structured_log.h"

namespace dustup::services::backend::http {
namespace {

namespace wire = protocol::backend::http;

// A status of 0 means the one that belongs to the error code; 404 and 413 are passed explicitly.
ApiReply Failure(const Error& error, int status = 0) {
  return ApiReply{status != 0 ? status : wire::StatusFor(error.code),
                  wire::ErrorBody(error).dump()};
}

}  // namespace

ApiRouter::ApiRouter(Options options)
    : options_(std::move(options)), memory_(options_.remember_for, options_.remember_at_most) {}

void ApiRouter::Add(const wire::Route& route, ApiHandler handler) {
  // Adding a path a second time replaces the earlier route and handler.
  routes_[std::string(route.path)] = Entry{route, std::move(handler)};
}

void ApiRouter::Log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

ApiReply ApiRouter::Handle(const ApiRequest& request, std::string_view peer) {
  const auto started = std::chrono::steady_clock::now();
  auto it = routes_.find(request.path);
  if (it == routes_.end()) {
    LogRefusal(peer, StructuredLine("refused", {{"path", std::string(request.path)}, {"status", "404"}}));
    return Failure({ErrorCode::InvalidArgument, "no such operation"}, 404);
  }
  const Entry& entry = it->second;
  const std::string ticket = wire::TicketOf(request.authorization);
  bool replayed = false;
  ApiReply reply;
  if (request.request_id.size() > wire::kMaxRequestIdBytes) {
    reply = Failure({ErrorCode::InvalidArgument, "the request id is too long"});
  } else if (request.request_id.empty() || ticket.empty()) {
    // Only a session's requests are remembered: without one, the id is all that would tell
    // two callers apart, and a login's answer holds a session ticket. A login asked again
    // gives the same device the same account anyway.
    reply = Run(entry, ticket, request.body);
  } else {
    auto before = memory_.Begin(ticket + '\n' + std::string(request.path) + '\n' +
                                std::string(request.request_id));
    replayed = before.has_value();
    reply = replayed ? ApiReply{before->status, before->body}
                     : Remembered(entry, ticket, request);
  }
  LogAnswer(entry, reply,
            std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - started),
            replayed, peer);
  return reply;
}

ApiReply ApiRouter::Remembered(const Entry& entry, const std::string& ticket,
                               const ApiRequest& request) {
  ApiReply reply = Run(entry, ticket, request.body);
  // The key must be built exactly as Handle built it for Begin, or the answer is filed under a
  // request nobody began. Error replies are stored too, so a retry with the same id can get the
  // same refusal back.
  memory_.Finish(ticket + '\n' + std::string(request.path) + '\n' +
                     std::string(request.request_id),
                 {reply.status, reply.body});
  return reply;
}

ApiReply ApiRouter::Run(const Entry& entry, const std::string& ticket,
                        std::string_view body) const {
  // The cheap checks come first: a missing ticket or an oversized body is refused before anything
  // is parsed. Whether the ticket is valid is not decided here.
  if (entry.route.needs_session && ticket.empty()) {
    return Failure({ErrorCode::InvalidSessionTicket, "no session ticket"});
  }
  if (body.size() > wire::kMaxBodyBytes) {
    return Failure({ErrorCode::InvalidArgument, "the request body is too large"}, 413);
  }
  std::string problem;
  std::optional<nlohmann::json> parsed = wire::ParseBody(body, &problem);
  if (!parsed) return Failure({ErrorCode::InvalidArgument, "the request body is " + problem});
  try {
    ApiResult result = entry.handler(ApiCall{ticket, std::move(*parsed)});
    if (!result.ok()) return Failure(result.error());
    // Invalid UTF-8 in the answer is replaced. A strict dump would throw a JSON exception, and the
    // catch below would then blame the request for it.
    return ApiReply{200, result.value().dump(-1, ' ', false,
                                             nlohmann::json::error_handler_t::replace)};
  } catch (const nlohmann::json::exception&) {
    // This catch has to stand before the general one, since JSON exceptions derive from
    // std::exception and would otherwise be answered as internal errors.
    return Failure({ErrorCode::InvalidArgument, "a field of the request has the wrong type"});
  } catch (const std::exception& error) {
    // The reason goes to the log only; the caller gets a fixed text.
    Log(StructuredLine("failed", {{"op", std::string(entry.route.operation)},
                                  {"reason", error.what()}}));
    return Failure({ErrorCode::InternalError, "the backend could not complete the request"});
  }
}

void ApiRouter::LogRefusal(std::string_view peer, const std::string& line) const {
  if (refusals_) {
    refusals_->Refused(std::string(peer), line);
  } else {
    Log(line);
  }
}

void ApiRouter::LogAnswer(const Entry& entry, const ApiReply& reply,
                          std::chrono::microseconds took, bool replayed, std::string_view peer) const {
  std::string code = "0";
  std::string error;
  if (reply.status != 200) {
    const Error failure = wire::ErrorFromAnswer(reply.status, reply.body);
    code = std::to_string(static_cast<int>(failure.code));
    error = std::string(ErrorCodeName(failure.code));
  }
  const std::string line = StructuredLine(reply.status == 200 ? "request" : "refused",
                                          {{"op", std::string(entry.route.operation)},
                                           {"status", std::to_string(reply.status)},
                                           {"code", code},
                                           {"error", error.empty() ? "-" : error},
                                           {"us", std::to_string(took.count())},
                                           {"replayed", replayed ? "true" : "false"}});
  if (reply.status == 200) {
    Log(line);
  } else {
    LogRefusal(peer, line);
  }
}

}  // namespace dustup::services::backend::http
