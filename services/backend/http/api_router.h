#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/backend/http_api.h"
#include "services/backend/backend_options.h"
#include "services/backend/http/refusal_log.h"
#include "services/backend/http/request_memory.h"
#include "services/backend/result.h"

namespace dustup::services::backend::http {

// One request as the transport received it.
struct ApiRequest {
  std::string_view path;
  std::string_view authorization;  // the header's value
  std::string_view request_id;     // empty: the client does not retry this request
  std::string_view body;
};

struct ApiReply {
  int status = 200;
  std::string body;
};

// What a handler sees: the caller's session ticket and the parsed, bounded body.
struct ApiCall {
  std::string ticket;
  nlohmann::json body;
};

using ApiResult = Result<nlohmann::json>;
using ApiHandler = std::function<ApiResult(const ApiCall&)>;

// Everything the handlers share, written once: the session ticket from the Authorization
// header, the bounds on the body, the answer remembered by request id, a handler's
// failure (or exception) as a status with the game's error code, and one access-log
// line. The handlers are thin: read the request, call the core, convert the answer.
class ApiRouter {
 public:
  struct Options {
    std::chrono::seconds remember_for{std::chrono::minutes(10)};
    std::size_t remember_at_most = 100000;
    LogSink log;
  };
  explicit ApiRouter(Options options);

  void Add(const protocol::backend::http::Route& route, ApiHandler handler);
  // `peer`: the client's address; empty for a caller in this process.
  ApiReply Handle(const ApiRequest& request, std::string_view peer = {});
  // From now on refusals are told through it, a few lines per address, not one each.
  void SetRefusalLog(std::shared_ptr<RefusalLog> refusals) { refusals_ = std::move(refusals); }
  void Log(const std::string& line) const;

 private:
  struct Entry {
    protocol::backend::http::Route route;
    ApiHandler handler;
  };
  ApiReply Run(const Entry& entry, const std::string& ticket, std::string_view body) const;
  ApiReply Remembered(const Entry& entry, const std::string& ticket, const ApiRequest& request);
  void LogAnswer(const Entry& entry, const ApiReply& reply, std::chrono::microseconds took,
                 bool replayed, std::string_view peer) const;
  void LogRefusal(std::string_view peer, const std::string& line) const;

  Options options_;
  std::shared_ptr<RefusalLog> refusals_;
  RequestMemory memory_;
  std::map<std::string, Entry, std::less<>> routes_;
};

// Reads a handler's request body; a field of the wrong kind throws, and the router turns
// that into InvalidArgument.
template <typename Request>
Request Read(const ApiCall& call) {
  return call.body.get<Request>();
}

// A core result as the handler's answer: its error, or the converted value as JSON.
template <typename T, typename Convert>
ApiResult Answer(const Result<T>& result, Convert&& convert) {
  if (!result.ok()) return result.error();
  return nlohmann::json(convert(result.value()));
}

}  // namespace dustup::services::backend::http
