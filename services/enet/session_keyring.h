#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "protocol/sealing/session_key.h"

namespace dustup::services::enet {

// What a sealing service needs of whoever issues session keys (the backend): the key an
// id names, and the id a token was issued with. Either may say none (a backend not open
// yet). Both are called from the network threads at once and must not block.
struct SessionKeyring {
  std::function<std::optional<protocol::sealing::KeyBytes>(const protocol::sealing::KeyId&)> key_of;
  std::function<std::optional<protocol::sealing::KeyId>(std::string_view token)> id_of;

  // An empty keyring: the service does not seal.
  bool Seals() const { return key_of && id_of; }
};

}  // namespace dustup::services::enet
