#pragma once

#include "protocol/backend/messages.h"

// The backend client speaks the backend's own requests and results: the server reads the
// very same structs from the wire.
namespace dustup::platform {
using namespace protocol::backend::messages;
}  // namespace dustup::platform
