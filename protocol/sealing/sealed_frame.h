#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/sealing/session_key.h"

// The sealed frame of the relay and the chat: what travels inside each ENet packet of a
// connection the service seals. ENet's own headers (peer, sequence numbers, acknowledgements)
// stay in clear around it; what the application says is sealed.
//
//   hello      service → phone, in clear, the service's first packet of a connection:
//              kind 1 | version 1 | salt (24 random bytes, fresh for the connection)
//   admission  phone → service, the phone's first packet:
//              kind 2 | key id (16) | counter (8, little-endian) | sealed text | tag (16)
//   sealed     every later packet, either way:
//              kind 3 | counter (8, little-endian) | sealed text | tag (16)
//
// The text is sealed with XChaCha20-Poly1305; the bytes ahead of it (kind, id, counter)
// are authenticated with it. Each direction has a key of its own, derived from the session
// key the backend issued with the realtime token, the service's name and the hello's
// salt: a connection's keys are never used by another, so each direction may count its
// nonces from 0. The admission opens only with the key itself, which proves the phone
// holds it; the service then checks that the token inside was issued with that very key.
// A plain JSON packet starts with '{', which is none of these kinds.
namespace dustup::protocol::sealing {

enum class FrameKind : std::uint8_t { Hello = 1, Admission = 2, Sealed = 3 };

inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kSaltBytes = 24;
inline constexpr std::size_t kCounterBytes = 8;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kHelloBytes = 2 + kSaltBytes;
inline constexpr std::size_t kAdmissionHeaderBytes = 1 + kKeyIdBytes + kCounterBytes;
inline constexpr std::size_t kSealedHeaderBytes = 1 + kCounterBytes;
// What sealing adds to a packet at most (the admission's header and the tag).
inline constexpr std::size_t kMaxOverheadBytes = kAdmissionHeaderBytes + kTagBytes;

using Salt = std::array<std::uint8_t, kSaltBytes>;

// Which service a connection seals for: a frame sealed for one never opens at the other.
enum class Service : std::uint8_t { Relay = 1, Chat = 2 };

// The kind a packet claims to be; none for anything else, a plain JSON packet included.
std::optional<FrameKind> KindOf(std::string_view packet);

// A fresh salt from the operating system's secure random source.
Salt FreshSalt();
std::string HelloFrame(const Salt& salt);
// None unless `packet` is a hello of our version.
std::optional<Salt> ReadHello(std::string_view packet);
// The key id an admission names; none when `packet` is no admission.
std::optional<KeyId> AdmissionKeyId(std::string_view packet);

}  // namespace dustup::protocol::sealing
