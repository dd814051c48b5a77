/*
 * Issues and checks signed tickets without keeping any record of them. Issue joins the player,
 * expiry and nonce and appends their signature; Verify splits the text, recomputes the signature
 * and only then reads the expiry. Both go through Sign, so changing its payload invalidates
 * tickets already handed out.
 */
#include "services/backend/session_tickets.h"

#include <charconv>

#include "services/backend/crypto.h"

namespace dustup::services::backend {
namespace {

constexpr char kSeparator = '.';
constexpr std::size_t kNonceBytes = 8;

// The position of the separator before `end`, or npos.
std::size_t SeparatorBefore(std::string_view text, std::size_t end) {
  // A failed search passes npos on to the next call, so Verify can chain three calls and test only
  // the last. Zero would wrap around in end - 1.
  if (end == 0 || end == std::string_view::npos) return std::string_view::npos;
  return text.rfind(kSeparator, end - 1);
}

}  // namespace

SessionTickets::SessionTickets(std::string secret, std::chrono::seconds lifetime)
    : secret_(std::move(secret)), lifetime_(lifetime) {}

std::string SessionTickets::Sign(std::string_view player_id, std::string_view expiry,
                                 std::string_view nonce) const {
  std::string payload = "session.v1|";
  payload += player_id;
  payload += '|';
  payload += expiry;
  payload += '|';
  payload += nonce;
  return crypto::HmacSha256Hex(secret_, payload);
}

// "<player id>.<expiry in Unix milliseconds>.<random>.<signature>"
SessionTickets::Issued SessionTickets::Issue(std::string_view player_id, TimePoint now) const {
  const TimePoint expires_at = now + lifetime_;
  const std::string expiry = std::to_string(ToUnixMillis(expires_at));
  const std::string nonce = crypto::RandomHex(kNonceBytes);
  std::string ticket(player_id);
  ticket += kSeparator;
  ticket += expiry;
  ticket += kSeparator;
  ticket += nonce;
  ticket += kSeparator;
  ticket += Sign(player_id, expiry, nonce);
  return {std::move(ticket), expires_at};
}

std::optional<std::string> SessionTickets::Verify(std::string_view ticket, TimePoint now) const {
  // Splitting from the right lets a player id contain dots: "a.b.1700.ff.sig" gives the player
  // "a.b". The three later parts contain none.
  const std::size_t third = SeparatorBefore(ticket, ticket.size());
  const std::size_t second = SeparatorBefore(ticket, third);
  const std::size_t first = SeparatorBefore(ticket, second);
  // npos means fewer than three separators; zero means an empty player id.
  if (first == std::string_view::npos || first == 0) return std::nullopt;
  const std::string_view player = ticket.substr(0, first);
  const std::string_view expiry = ticket.substr(first + 1, second - first - 1);
  const std::string_view nonce = ticket.substr(second + 1, third - second - 1);
  const std::string_view signature = ticket.substr(third + 1);
  if (!crypto::ConstantTimeEquals(signature, Sign(player, expiry, nonce))) return std::nullopt;
  long long expires_ms = 0;
  auto [end, error] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), expires_ms);
  // The end check refuses trailing characters, as in "17x".
  if (error != std::errc() || end != expiry.data() + expiry.size()) return std::nullopt;
  // The expiry instant itself is already too late: a ticket for 1000 passes at 999 and fails at
  // 1000.
  if (ToUnixMillis(now) >= expires_ms) return std::nullopt;
  return std::string(player);
}

}  // namespace dustup::services::backend
