#pragma once

#include <string_view>

namespace dustup::services::relay {

// What the network side needs to know of a message the core sends, told from its text
// without parsing it: the protocol writes objects with their keys in order, so "type" is
// the last key of an error reply and comes before "user_id" in the admission reply.
bool IsErrorReply(std::string_view text);
bool IsAdmission(std::string_view text);

}  // namespace dustup::services::relay
