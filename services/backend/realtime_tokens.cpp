/*
 * Builds tokens as text and checks them by signing the same parts again. Verify splits the token,
 * matches the player, compares signatures and only then reads the expiry as a number.
 */
#include "services/backend/realtime_tokens.h"

#include <charconv>

#include "services/backend/crypto.h"

namespace dustup::services::backend {
namespace {

constexpr char kSeparator = '.';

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

}  // namespace dustup::services::backend
