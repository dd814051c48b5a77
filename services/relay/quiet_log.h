#pragma once

#include "services/relay/relay_options.h"

namespace dustup::services::relay {

// The relay core logs from inside the call that hands it a packet, on the network thread
// that received it. While a QuietScope stands on that thread, the lines the core writes
// are held back: the server opens one around the packets of a connection that has used up
// its complaints, so junk from one client cannot flood the log.
class QuietScope {
 public:
  explicit QuietScope(bool quiet);
  ~QuietScope();
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

  // True while a quiet scope stands on the calling thread.
  static bool Active();

 private:
  bool previous_;
};

// A sink for the relay core that drops what is written inside a quiet scope.
LogSink QuietWhenAsked(LogSink inner);

}  // namespace dustup::services::relay
