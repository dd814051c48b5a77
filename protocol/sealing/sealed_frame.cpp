#include "protocol/sealing/sealed_frame.h"

#include <sodium.h>

#include <algorithm>

namespace dustup::protocol::sealing {

std::optional<FrameKind> KindOf(std::string_view packet) {
  if (packet.empty()) return std::nullopt;
  const auto kind = static_cast<std::uint8_t>(packet.front());
  switch (kind) {
    case static_cast<std::uint8_t>(FrameKind::Hello):
    case static_cast<std::uint8_t>(FrameKind::Admission):
    case static_cast<std::uint8_t>(FrameKind::Sealed):
      return static_cast<FrameKind>(kind);
    default:
      return std::nullopt;
  }
}

Salt FreshSalt() {
  Salt salt;
  randombytes_buf(salt.data(), salt.size());
  return salt;
}

std::string HelloFrame(const Salt& salt) {
  std::string frame;
  frame.reserve(kHelloBytes);
  frame += static_cast<char>(FrameKind::Hello);
  frame += static_cast<char>(kVersion);
  frame.append(reinterpret_cast<const char*>(salt.data()), salt.size());
  return frame;
}

std::optional<Salt> ReadHello(std::string_view packet) {
  if (packet.size() != kHelloBytes || KindOf(packet) != FrameKind::Hello ||
      static_cast<std::uint8_t>(packet[1]) != kVersion) {
    return std::nullopt;
  }
  Salt salt;
  std::copy_n(reinterpret_cast<const std::uint8_t*>(packet.data()) + 2, salt.size(), salt.begin());
  return salt;
}

std::optional<KeyId> AdmissionKeyId(std::string_view packet) {
  if (packet.size() < kAdmissionHeaderBytes + kTagBytes || KindOf(packet) != FrameKind::Admission) {
    return std::nullopt;
  }
  KeyId id;
  std::copy_n(reinterpret_cast<const std::uint8_t*>(packet.data()) + 1, id.size(), id.begin());
  return id;
}

}  // namespace dustup::protocol::sealing
