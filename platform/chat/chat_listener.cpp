/*
 * Maps each ChatState to its enumerator's name, returned as a string literal that callers must not
 * free.
 */
#include "platform/chat/chat_listener.h"

namespace dustup::platform {

const char* ChatStateName(ChatState state) {
  switch (state) {
    case ChatState::Uninitialized: return "Uninitialized";
    case ChatState::ConnectingToFrontEnd: return "ConnectingToFrontEnd";
    case ChatState::Authenticating: return "Authenticating";
    case ChatState::ConnectedToFrontEnd: return "ConnectedToFrontEnd";
    case ChatState::Disconnected: return "Disconnected";
  }
  // Reached only by a value outside the named states.
  return "Unknown";
}

}  // namespace dustup::platform
