#include "services/backend/realtime_tokens.h"

#include <array>
#include <charconv>

#include "services/backend/crypto.h"

namespace dustup::services::backend {
namespace {

constexpr char kSeparator = '.';

// Each derivation signs its own label, so no value of one stands for another.
constexpr char kKeyIdLabel[] = "realtime.key-id.v1|";
constexpr char kKeyLabel[] = "realtime.key.v1|";

template <std::size_t N>
std::array<std::uint8_t, N> Signed(const std::string& secret, std::string_view label, std::string_view data) {
  std::string payload(label);
  payload += data;
  const std::string hex = crypto::HmacSha256Hex(secret, payload);
  std::array<std::uint8_t, N> bytes{};
  protocol::sealing::ReadHex(std::string_view(hex).substr(0, 2 * N), bytes.data(), N);
  return bytes;
}

}  // namespace

RealtimeTokens::RealtimeTokens(std::string secret, std::chrono::seconds lifetime)
    : secret_(std::move(secret)), lifetime_(lifetime) {}

// Takes the expiry as text, so Verify signs the very characters it received and not a number
// printed anew.
std::string RealtimeTokens::Sign(std::string_view player_id, std::string_view expiry) const {
  std::string payload = "realtime.v1|";
  payload += player_id;
  payload += '|';
  payload += expiry;
  return crypto::HmacSha256Hex(secret_, payload);
}

// "<player id>.<expiry in Unix seconds>.<signature>"
std::string RealtimeTokens::Issue(std::string_view player_id, TimePoint now) const {
  auto expiry =
      std::chrono::duration_cast<std::chrono::seconds>((now + lifetime_).time_since_epoch())
          .count();
  std::string expiry_text = std::to_string(expiry);
  return std::string(player_id) + kSeparator + expiry_text + kSeparator +
         Sign(player_id, expiry_text);
}

bool RealtimeTokens::Verify(std::string_view player_id, std::string_view token,
                            TimePoint now) const {
  std::size_t last = token.rfind(kSeparator);
  if (last == std::string_view::npos || last == 0) return false;
  // Splitting from the right lets a player id contain dots: "a.b.1060.sig" names "a.b". The check
  // above refuses last == 0, where last - 1 would wrap.
  std::size_t middle = token.rfind(kSeparator, last - 1);
  if (middle == std::string_view::npos) return false;
  std::string_view named = token.substr(0, middle);
  std::string_view expiry_text = token.substr(middle + 1, last - middle - 1);
  std::string_view signature = token.substr(last + 1);
  if (named != player_id || player_id.empty()) return false;
  if (!crypto::ConstantTimeEquals(signature, Sign(named, expiry_text))) return false;
  long long expiry = 0;
  auto [end, error] =
      std::from_chars(expiry_text.data(), expiry_text.data() + expiry_text.size(), expiry);
  // The whole text must be one number that fits; trailing characters or an overflow refuse the
  // token.
  if (error != std::errc() || end != expiry_text.data() + expiry_text.size()) return false;
  auto now_seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // Issued at second 1000 with a lifetime of 60, a token holds through 1059 and is refused at
  // 1060.
  return now_seconds < expiry;
}

protocol::sealing::KeyId RealtimeTokens::KeyIdOf(std::string_view token) const {
  return Signed<protocol::sealing::kKeyIdBytes>(secret_, kKeyIdLabel, token);
}

protocol::sealing::KeyBytes RealtimeTokens::KeyOf(const protocol::sealing::KeyId& id) const {
  return Signed<protocol::sealing::kKeyBytes>(secret_, kKeyLabel, protocol::sealing::HexOf(id.data(), id.size()));
}

protocol::sealing::SessionKey RealtimeTokens::SessionKeyOf(std::string_view token) const {
  protocol::sealing::SessionKey key;
  key.id = KeyIdOf(token);
  key.key = KeyOf(key.id);
  return key;
}

}  // namespace dustup::services::backend
