#include "services/enet/shared_port_hosts.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dustup::services::enet {
namespace {

bool SetFlag(ENetSocket socket, int option) {
  int on = 1;
  return setsockopt(socket, SOL_SOCKET, option, &on, sizeof on) == 0;
}

// The privileged form goes past net.core.rmem_max; an ordinary process gets the plain one.
void SetBuffer(ENetSocket socket, int forced, int plain, int bytes) {
  if (bytes <= 0) return;
  if (setsockopt(socket, SOL_SOCKET, forced, &bytes, sizeof bytes) != 0) {
    setsockopt(socket, SOL_SOCKET, plain, &bytes, sizeof bytes);
  }
}

// A plain socket cannot bind where sockets sharing through SO_REUSEPORT already are, nor
// where any other program is: one probe tells a free port from a taken one.
bool PortIsFree(const ENetAddress& address) {
  ENetSocket probe = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (probe == ENET_SOCKET_NULL) return false;
  const bool free = enet_socket_bind(probe, &address) == 0;
  enet_socket_destroy(probe);
  return free;
}

ENetHost* OpenOne(ENetAddress& address, const SharedPortSettings& settings) {
  ENetHost* host = enet_host_create(nullptr, settings.peers_per_host, 1, 0, 0);
  if (host == nullptr) return nullptr;
  SetBuffer(host->socket, SO_RCVBUFFORCE, SO_RCVBUF, settings.receive_buffer_bytes);
  SetBuffer(host->socket, SO_SNDBUFFORCE, SO_SNDBUF, settings.send_buffer_bytes);
  if (!SetFlag(host->socket, SO_REUSEPORT) || enet_socket_bind(host->socket, &address) != 0 ||
      enet_socket_get_address(host->socket, &host->address) != 0) {
    enet_host_destroy(host);
    return nullptr;
  }
  // The first host of a free port chose the number; the others join it.
  address.port = host->address.port;
  return host;
}

}  // namespace

std::vector<ENetHost*> OpenSharedPortHosts(const std::string& who, const SharedPortSettings& settings,
                                           bool& libraryReady,
                                           const std::function<void(const std::string&)>& log) {
  std::vector<ENetHost*> hosts;
  if (!libraryReady) {
    if (enet_initialize() != 0) {
      log(who + ": the network library did not start");
      return hosts;
    }
    libraryReady = true;
  }
  ENetAddress address{};
  if (enet_address_set_host(&address, settings.bind.c_str()) != 0) {
    log(who + ": cannot use the address " + settings.bind);
    return hosts;
  }
  address.port = settings.port;
  const std::string where = settings.bind + ":" + std::to_string(settings.port);
  if (settings.port != 0 && !PortIsFree(address)) {
    log(who + ": cannot listen on " + where + ": the port is in use");
    return hosts;
  }
  for (int i = 0; i < settings.hosts; ++i) {
    ENetHost* host = OpenOne(address, settings);
    if (host == nullptr) {
      log(who + ": cannot listen on " + where + " (host " + std::to_string(i + 1) + " of " +
          std::to_string(settings.hosts) + ")");
      for (ENetHost* opened : hosts) enet_host_destroy(opened);
      hosts.clear();
      return hosts;
    }
    hosts.push_back(host);
  }
  return hosts;
}

SocketBuffers BuffersOf(const ENetHost* host) {
  SocketBuffers buffers;
  socklen_t size = sizeof buffers.receive;
  getsockopt(host->socket, SOL_SOCKET, SO_RCVBUF, &buffers.receive, &size);
  size = sizeof buffers.send;
  getsockopt(host->socket, SOL_SOCKET, SO_SNDBUF, &buffers.send, &size);
  // Linux reports twice what it was asked, the other half being its own bookkeeping.
  buffers.receive /= 2;
  buffers.send /= 2;
  return buffers;
}

}  // namespace dustup::services::enet
