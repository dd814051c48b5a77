#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "protocol/sealing/session_key.h"
#include "services/backend/clock.h"

namespace dustup::services::backend {

// Tokens with which the realtime relay admits a player. A token names the player and its
// expiry and is signed with the server's secret (HMAC-SHA256), so the relay can check it
// without asking the store.
class RealtimeTokens {
 public:
  RealtimeTokens(std::string secret, std::chrono::seconds lifetime);

  std::string Issue(std::string_view player_id, TimePoint now) const;
  // True only for an unexpired token issued to exactly this player.
  bool Verify(std::string_view player_id, std::string_view token, TimePoint now) const;

  // The session key issued with a token: the relay and the chat seal that phone's
  // connections with it. Its id follows from the token and the key from the id, both
  // signed with the secret, so a service finds the key from the id the phone's first
  // packet names, and checks that the token inside was issued with that id, without a
  // store. A new token is a new key.
  protocol::sealing::SessionKey SessionKeyOf(std::string_view token) const;
  protocol::sealing::KeyBytes KeyOf(const protocol::sealing::KeyId& id) const;
  protocol::sealing::KeyId KeyIdOf(std::string_view token) const;

 private:
  std::string Sign(std::string_view player_id, std::string_view expiry) const;

  std::string secret_;
  std::chrono::seconds lifetime_;
};

}  // namespace dustup::services::backend
