#include "services/backend/http/backend_api.h"
#include "services/backend/limits.h"

namespace dustup::services::backend::http {

namespace wire = protocol::backend::http;

// A phone on the network has no push service of its own to hear from, so it asks for its
// device's messages. The ticket says who asks; a message is handed to, and removed for,
// only the account it was sent to, so another player's token neither reads nor clears
// that player's messages.
void AddPushRoutes(ApiRouter& router, BackendCore& core) {
  router.Add(wire::kTakePushMessages, [&core](const ApiCall& call) -> ApiResult {
    const auto request = Read<wire::TakePushMessagesRequest>(call);
    if (!TextRules::IsValidName(request.DeviceToken, Limits::kMaxIdBytes * 4)) {
      return MakeError(ErrorCode::InvalidArgument, "the device token is empty or malformed");
    }
    const Result<std::vector<PushMessage>> taken = core.TakeOwnPushMessages(call.ticket, request.DeviceToken);
    if (!taken.ok()) return taken.error();
    wire::TakePushMessagesResponse response;
    for (const PushMessage& message : taken.value()) {
      response.Messages.push_back({message.sender_id, message.subject, message.body});
    }
    return nlohmann::json(response);
  });
}

}  // namespace dustup::services::backend::http
