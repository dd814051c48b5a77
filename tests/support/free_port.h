#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace dustup::testing {

// A loopback port free right now for what a dustup-server started on it takes: the
// number on UDP (the relay) and TCP (the HTTP API), and the next number on UDP (the chat,
// unless it is given a port of its own). 0 when none was found.
inline int FreeLoopbackPort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int port = 0;
    if (bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      socklen_t length = sizeof(address);
      if (getsockname(udp, reinterpret_cast<sockaddr*>(&address), &length) == 0) port = ntohs(address.sin_port);
    }
    bool free = port > 0 && port < 65535;
    const int tcp = socket(AF_INET, SOCK_STREAM, 0);
    free = free && bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    const int chat = socket(AF_INET, SOCK_DGRAM, 0);
    address.sin_port = htons(static_cast<std::uint16_t>(port + 1));
    free = free && bind(chat, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(chat);
    close(tcp);
    close(udp);
    if (free) return port;
  }
  return 0;
}

}  // namespace dustup::testing
