/*
 * Decides whether a connecting client may enter, checking the message's shape, then the game
 * version, then the credentials, and returning the first failure as its code.
 */
#include "services/relay/authenticator.h"

#include "services/relay/relay_protocol.h"

namespace dustup::services::relay {
namespace {

constexpr std::size_t kMaxVersionBytes = 64;
constexpr std::size_t kMaxUserBytes = 128;
constexpr std::size_t kMaxTokenBytes = 1024;

}  // namespace

Authenticator::Authenticator(std::string game_version, TokenVerifier verifier)
    : game_version_(std::move(game_version)), verifier_(std::move(verifier)) {}

Authenticator::Outcome Authenticator::Admit(const nlohmann::json& connect_message) const {
  MessageReader message(connect_message);
  std::string version = message.String("game_version", kMaxVersionBytes);
  const nlohmann::json* auth = message.Object("auth", true);
  // Must come before `auth` is dereferenced below, as a message without that object has nothing to
  // point to.
  if (!message.ok()) return {ErrorCode::InvalidMessage, {}};
  // Tested before the credentials, so an outdated client learns of its version even when its token
  // is bad too.
  if (version != game_version_) return {ErrorCode::GameVersionMismatch, {}};

  MessageReader values(*auth);
  auto type = values.Int("type", 0, 255);
  std::string user = values.String("username", kMaxUserBytes);
  std::string token = values.String("token", kMaxTokenBytes);
  if (!values.ok() || type != wire::kCustomAuthentication || user.empty() || token.empty()) {
    return {ErrorCode::InvalidAuthentication, {}};
  }
  // No verifier means nobody can vouch for a token: refuse rather than admit blindly.
  if (!verifier_ || !verifier_(user, token)) return {ErrorCode::InvalidAuthentication, {}};
  // Only this outcome carries a user id.
  return {ErrorCode::Ok, user};
}

}  // namespace dustup::services::relay
