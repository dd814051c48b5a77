/*
 * Starts ENet if needed, resolves the bind address and opens a host on it, logging the step that
 * failed.
 */
#include "services/enet/listening_host.h"

namespace dustup::services::enet {

ENetHost* OpenListeningHost(const std::string& who, const std::string& bind, std::uint16_t port,
                            std::size_t maxPeers, bool& libraryReady,
                            const std::function<void(const std::string&)>& log) {
  if (!libraryReady) {
    if (enet_initialize() != 0) {
      log(who + ": the network library did not start");
      return nullptr;
    }
    // Stays true even if a later step fails, so the caller still has the library to shut down.
    libraryReady = true;
  }
  ENetAddress address{};
  if (enet_address_set_host(&address, bind.c_str()) != 0) {
    log(who + ": cannot use the address " + bind);
    return nullptr;
  }
  address.port = port;
  // Both zeros leave bandwidth unlimited.
  ENetHost* host = enet_host_create(&address, maxPeers, 1, 0, 0);
  if (host == nullptr) log(who + ": cannot listen on " + bind + ":" + std::to_string(port));
  return host;
}

}  // namespace dustup::services::enet
