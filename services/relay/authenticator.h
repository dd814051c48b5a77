#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "services/relay/relay_options.h"
#include "services/relay/relay_protocol.h"

namespace dustup::services::relay {

// Admission: the client's game version must be ours, and its custom authentication must
// carry a "username" and a "token" that the backend issued to exactly that player.
class Authenticator {
 public:
  Authenticator(std::string game_version, TokenVerifier verifier);

  struct Outcome {
    ErrorCode code = ErrorCode::Ok;
    std::string user_id;
  };
  Outcome Admit(const nlohmann::json& connect_message) const;

 private:
  std::string game_version_;
  TokenVerifier verifier_;
};

}  // namespace dustup::services::relay
