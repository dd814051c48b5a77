#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <enet/enet.h>

namespace dustup::services::enet {

// Opens a listening ENet host with one channel, starting the network library first when
// `libraryReady` says it has not been. Null, with one line naming `who` and the cause,
// when the library, the address or the port refuses.
ENetHost* OpenListeningHost(const std::string& who, const std::string& bind, std::uint16_t port,
                            std::size_t maxPeers, bool& libraryReady,
                            const std::function<void(const std::string&)>& log);

}  // namespace dustup::services::enet
