/*
 * Registers the handlers for friends, server functions and push registration. Each one takes the
 * caller's identity from the call's ticket, makes a single core call, and gives its outcome to
 * Answer with a small function that builds the reply from the success value. Handlers that need
 * input decode it with Read first.
 */
#include "services/backend/http/backend_api.h"
#include "services/backend/http/message_conversion.h"

namespace dustup::services::backend::http {

namespace wire = protocol::backend::http;
namespace m = protocol::backend::messages;
using namespace conversion;

// The handlers hold the core by reference and run after this function has returned, so the core
// must outlive the router.
void AddSocialRoutes(ApiRouter& router, BackendCore& core) {
  router.Add(wire::kGetFriendsList, [&core](const ApiCall& call) {
    return Answer(core.GetFriends(call.ticket),
                  [](const std::vector<FriendInfo>& friends) { return ToMessage(friends); });
  });
  router.Add(wire::kAddFriend, [&core](const ApiCall& call) {
    auto request = Read<m::AddFriendRequest>(call);
    return Answer(core.AddFriend(call.ticket, request.FriendPlayFabId),
                  [](const Done&) { return m::AddFriendResult{true}; });
  });
  router.Add(wire::kRemoveFriend, [&core](const ApiCall& call) {
    auto request = Read<m::RemoveFriendRequest>(call);
    return Answer(core.RemoveFriend(call.ticket, request.FriendPlayFabId),
                  [](const Done&) { return m::RemoveFriendResult{}; });
  });
  router.Add(wire::kExecuteServerFunction, [&core](const ApiCall& call) {
    auto request = Read<m::ExecuteServerFunctionRequest>(call);
    // The braces fill the core's argument by position: name first, then parameter.
    return Answer(core.ExecuteFunction(call.ticket, {request.FunctionName, request.FunctionParameter}),
                  [](const FunctionResult& result) {
                    return m::ExecuteServerFunctionResult{result.name, result.value};
                  });
  });
  router.Add(wire::kRegisterPush, [&core](const ApiCall& call) {
    auto request = Read<m::AndroidDevicePushNotificationRegistrationRequest>(call);
    return Answer(core.RegisterPushDevice(call.ticket, ToCore(request)),
                  [](const Done&) { return m::AndroidDevicePushNotificationRegistrationResult{}; });
  });
}

}  // namespace dustup::services::backend::http
