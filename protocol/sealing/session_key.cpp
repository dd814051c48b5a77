#include "protocol/sealing/session_key.h"

#include <sodium.h>

namespace dustup::protocol::sealing {
namespace {

constexpr char kSeparator = '.';

int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HexOf(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0f];
  }
  return text;
}

bool ReadHex(std::string_view text, std::uint8_t* out, std::size_t bytes) {
  if (text.size() != bytes * 2) return false;
  for (std::size_t i = 0; i < bytes; ++i) {
    const int high = Nibble(text[2 * i]);
    const int low = Nibble(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

std::string SessionKeyText(const SessionKey& key) {
  return HexOf(key.id.data(), key.id.size()) + kSeparator + HexOf(key.key.data(), key.key.size());
}

std::optional<SessionKey> ReadSessionKey(std::string_view text) {
  const std::size_t cut = text.find(kSeparator);
  if (cut == std::string_view::npos) return std::nullopt;
  SessionKey key;
  if (!ReadHex(text.substr(0, cut), key.id.data(), key.id.size()) ||
      !ReadHex(text.substr(cut + 1), key.key.data(), key.key.size())) {
    return std::nullopt;
  }
  return key;
}

bool SameKeyId(const KeyId& a, const KeyId& b) { return sodium_memcmp(a.data(), b.data(), a.size()) == 0; }

}  // namespace dustup::protocol::sealing
