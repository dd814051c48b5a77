#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "services/backend/clock.h"

namespace dustup::services::backend {

// Session tickets the server checks without the store: a ticket names its player, its
// expiry and a random part, and is signed with the server's session secret
// (HMAC-SHA256). Several servers sharing the secret accept each other's tickets.
class SessionTickets {
 public:
  SessionTickets(std::string secret, std::chrono::seconds lifetime);

  struct Issued {
    std::string ticket;
    TimePoint expires_at;
  };
  Issued Issue(std::string_view player_id, TimePoint now) const;
  // The player of an authentic, unexpired ticket.
  std::optional<std::string> Verify(std::string_view ticket, TimePoint now) const;

 private:
  std::string Sign(std::string_view player_id, std::string_view expiry,
                   std::string_view nonce) const;

  std::string secret_;
  std::chrono::seconds lifetime_;
};

}  // namespace dustup::services::backend
