/*
 * Registers the operations for player data, title data and title news. Each handler reads a typed
 * request from the JSON body, calls the core with the caller's ticket, and lets Answer return the
 * core's error or the converted value. The lambdas capture the core by reference, so it must live
 * as long as the router.
 */
#include "services/backend/http/backend_api.h"
#include "services/backend/http/message_conversion.h"

namespace dustup::services::backend::http {

namespace wire = protocol::backend::http;
namespace m = protocol::backend::messages;
using namespace conversion;

void AddDataRoutes(ApiRouter& router, BackendCore& core) {
  router.Add(wire::kGetUserData, [&core](const ApiCall& call) {
    auto request = Read<m::GetUserDataRequest>(call);
    // The converter runs only on success; an error from the core skips it.
    return Answer(core.GetPlayerData(call.ticket, {request.PlayFabId, request.Keys}),
                  [](const DataMap& data) { return m::GetUserDataResult{ToMessages(data)}; });
  });
  router.Add(wire::kUpdateUserData, [&core](const ApiCall& call) {
    auto request = Read<m::UpdateUserDataRequest>(call);
    // Success carries no data, so the value is ignored and an empty result is sent.
    return Answer(core.UpdatePlayerData(call.ticket, ToCore(request)),
                  [](const Done&) { return m::UpdateUserDataResult{}; });
  });
  router.Add(wire::kGetTitleData, [&core](const ApiCall& call) {
    auto request = Read<m::GetTitleDataRequest>(call);
    return Answer(core.GetTitleData(call.ticket, request.Keys),
                  [](const std::map<std::string, std::string>& data) {
                    return m::GetTitleDataResult{data};
                  });
  });
  router.Add(wire::kGetTitleNews, [&core](const ApiCall& call) {
    auto request = Read<m::GetTitleNewsRequest>(call);
    return Answer(core.GetTitleNews(call.ticket, request.Count),
                  [](const std::vector<NewsItem>& news) { return ToMessage(news); });
  });
}

}  // namespace dustup::services::backend::http
