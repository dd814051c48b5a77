#pragma once

#include <memory>

#include "services/chat/chat_options.h"

namespace dustup::services::backend {
class BackendCore;
}

namespace dustup::services::chat {

// The chat's view of the backend: a player is admitted with a realtime token the
// backend issued to it (the relay's own check), and named by the display name the
// backend holds. The backend has no name lookup for services without a session, so the
// chat keeps a session of its own, on a device id of its own, to read names with.
ChatDirectory ChatDirectoryFor(backend::BackendCore& core);

}  // namespace dustup::services::chat
