#pragma once

// The relay core reads and writes the protocol module's messages and answers with its
// codes; these names let the core's files say `wire::kRpc` and `ErrorCode::GameFull`.
#include "protocol/relay/error_code.h"
#include "protocol/relay/wire.h"

namespace dustup::services::relay {

namespace wire = protocol::relay::wire;
using protocol::relay::Dump;
using protocol::relay::ErrorCode;
using protocol::relay::ErrorText;
using protocol::relay::MessageReader;
using protocol::relay::ParseObject;

}  // namespace dustup::services::relay
