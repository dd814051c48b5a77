#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace dustup::platform {

// How the realtime client reaches the relay: in this process, or over the network. A
// transport carries whole JSON messages, in order, both ways. Its handlers may run on any
// thread (a network transport runs its own) or inside Open and Send (the in-process one);
// the client only queues work from them.
class RelayTransport {
 public:
  enum class Closed {
    Unreachable,  // never came up
    Lost,         // was up, then went away
    ByRelay,      // the relay hung up
  };
  struct Handlers {
    std::function<void()> opened;
    std::function<void(nlohmann::json message)> received;
    std::function<void(Closed why)> closed;
    std::function<void(std::string line)> log;  // e.g. a malformed packet, dropped
    // The session key issued with the realtime token (its text form), given with the
    // callbacks since it belongs to this one opening. Set, a network transport seals
    // everything and speaks to nothing but a relay that seals; the in-process one, which
    // crosses no network, has nothing to seal.
    std::string session_key;
  };

  virtual ~RelayTransport() = default;
  virtual void Open(Handlers handlers) = 0;
  virtual void Send(const nlohmann::json& message) = 0;
  // Hangs up. No handler runs once it returns. The transport may be opened again.
  virtual void Close() = 0;
  // This end's best knowledge of the relay's shared clock, in milliseconds.
  virtual std::int64_t ServerMillis() const = 0;
};

}  // namespace dustup::platform
