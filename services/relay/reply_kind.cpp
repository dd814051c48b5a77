/*
 * Tells message kinds apart by exact compact JSON text, so added whitespace or a key sorted after
 * "type" breaks the error match.
 */
#include "services/relay/reply_kind.h"

namespace dustup::services::relay {

bool IsErrorReply(std::string_view text) {
  constexpr std::string_view kTail = R"(,"type":"error"})";
  return text.size() >= kTail.size() && text.substr(text.size() - kTail.size()) == kTail;
}

bool IsAdmission(std::string_view text) {
  return text.find(R"(,"type":"connected","user_id":)") != std::string_view::npos;
}

}  // namespace dustup::services::relay
