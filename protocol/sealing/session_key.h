#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dustup::protocol::sealing {

// A session key names itself with an id that may travel in clear: it tells the service
// which key to open a connection's first packet with, and nothing about the key.
inline constexpr std::size_t kKeyIdBytes = 16;
inline constexpr std::size_t kKeyBytes = 32;
using KeyId = std::array<std::uint8_t, kKeyIdBytes>;
using KeyBytes = std::array<std::uint8_t, kKeyBytes>;

// What the backend issues with a realtime token and the phone keeps beside it: a secret,
// never logged, never sent but inside the backend's own answer.
struct SessionKey {
  KeyId id{};
  KeyBytes key{};
};

// The text form the backend's answer carries: the id and the key in lower-case hex,
// joined by '.'.
std::string SessionKeyText(const SessionKey& key);
// None when the text is not of that form (an empty text included: no key issued).
std::optional<SessionKey> ReadSessionKey(std::string_view text);

// Hex of any bytes, and back; none for text that is not hex of exactly `bytes` bytes.
std::string HexOf(const std::uint8_t* data, std::size_t size);
bool ReadHex(std::string_view text, std::uint8_t* out, std::size_t bytes);

// Comparison whose time does not depend on where the ids first differ.
bool SameKeyId(const KeyId& a, const KeyId& b);

}  // namespace dustup::protocol::sealing
