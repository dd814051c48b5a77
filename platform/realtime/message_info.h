#pragma once

namespace dustup::platform {

// What a peer message carries besides its arguments: when the sender sent it, on the
// room's shared clock, and who sent it.
struct MessageInfo {
  double SentServerTime = 0.0;
  int senderId = 0;
};

}  // namespace dustup::platform
