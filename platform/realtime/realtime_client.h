#pragma once

#include <map>
#include <string>

namespace dustup::platform {

// The realtime multiplayer service as one phone sees it. A World without one is
// offline: never in a room.
class RealtimeClient {
 public:
  using Properties = std::map<std::string, std::string>;

  virtual ~RealtimeClient() = default;
  virtual bool InRoom() const = 0;
  virtual bool IsMasterClient() const = 0;
  virtual int PlayerCount() const = 0;
  // The current room's custom properties; empty outside a room.
  virtual const Properties& RoomCustomProperties() const = 0;
};

}  // namespace dustup::platform
