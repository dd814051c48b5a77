#include "services/backend/http/backend_api.h"
#include "services/backend/http/message_conversion.h"
#include "services/log/structured_log.h"

namespace dustup::services::backend::http {

namespace wire = protocol::backend::http;
namespace m = protocol::backend::messages;
using namespace conversion;

void AddAccountRoutes(ApiRouter& router, BackendCore& core) {
  router.Add(wire::kLoginWithDeviceId, [&core, &router](const ApiCall& call) -> ApiResult {
    auto request = Read<m::LoginWithDeviceIdRequest>(call);
    auto login = core.LoginWithDevice({request.DeviceId, request.CreateAccount});
    if (!login.ok()) return login.error();
    router.Log(StructuredLine("login", {{"player", login->player_id},
                                        {"new", login->newly_created ? "true" : "false"}}));
    return nlohmann::json(wire::LoginResponse{
        {login->player_id, login->newly_created, core.ServerTime()}, login->session_ticket});
  });
  router.Add(wire::kGetRealtimeToken, [&core](const ApiCall& call) {
    auto request = Read<m::GetRealtimeAuthenticationTokenRequest>(call);
    return Answer(core.GetRealtimeToken(call.ticket, request.ApplicationId),
                  [](const RealtimeTokenResult& token) {
                    return m::GetRealtimeAuthenticationTokenResult{token.token, token.session_key};
                  });
  });
  router.Add(wire::kGetAccountInfo, [&core](const ApiCall& call) {
    auto request = Read<m::GetAccountInfoRequest>(call);
    return Answer(core.GetAccountInfo(call.ticket, {request.PlayFabId, request.TitleDisplayName}),
                  [](const AccountInfo& info) { return m::GetAccountInfoResult{ToMessage(info)}; });
  });
  router.Add(wire::kUpdateDisplayName, [&core](const ApiCall& call) {
    auto request = Read<m::UpdateUserTitleDisplayNameRequest>(call);
    return Answer(core.UpdateDisplayName(call.ticket, request.DisplayName),
                  [](const std::string& name) { return m::UpdateUserTitleDisplayNameResult{name}; });
  });
  router.Add(wire::kGetPlayerCombinedInfo, [&core](const ApiCall& call) {
    auto request = Read<m::GetPlayerCombinedInfoRequest>(call);
    return Answer(core.GetCombinedInfo(call.ticket, ToCore(request)),
                  [](const CombinedInfo& info) { return ToMessage(info); });
  });
  router.Add(wire::kGetTime, [&core](const ApiCall&) -> ApiResult {
    return nlohmann::json(m::GetTimeResult{core.ServerTime()});
  });
}

}  // namespace dustup::services::backend::http
