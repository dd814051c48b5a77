#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <enet/enet.h>

namespace dustup::services::enet {

struct SharedPortSettings {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 0;  // 0: a free port, the same for every host
  int hosts = 1;
  std::size_t peers_per_host = 64;
  int receive_buffer_bytes = 0;  // 0: ENet's own size
  int send_buffer_bytes = 0;
};

// Opens several listening ENet hosts (one channel each) bound to one UDP port through
// SO_REUSEPORT: the kernel hands each remote address to one of them, always the same, so
// a client dials one port whichever host serves it. A port another program (or another
// server) holds is refused even though the hosts themselves share it. Empty, with a line
// naming `who` and the cause, when anything refuses; nothing is left open then.
std::vector<ENetHost*> OpenSharedPortHosts(const std::string& who, const SharedPortSettings& settings,
                                           bool& libraryReady,
                                           const std::function<void(const std::string&)>& log);

// The socket buffers the kernel granted a host, in bytes.
struct SocketBuffers {
  int receive = 0;
  int send = 0;
};
SocketBuffers BuffersOf(const ENetHost* host);

}  // namespace dustup::services::enet
