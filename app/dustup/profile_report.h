#pragma once

#include <ostream>
#include <string>

namespace dustup::services::backend {
class BackendCore;
}

namespace dustup::app {

// Writes the profile of the account that `deviceId` logs into, as a player reads it:
// names, balances in silver and gold, statistics, what the fighter wears and carries
// by the items' display names. Never creates an account and changes nothing on the
// profile (the login it reads with records a session). False, with the reason written, when there is no such account or the store
// does not answer.
bool WriteProfile(services::backend::BackendCore& backend, const std::string& deviceId, std::ostream& out);

}  // namespace dustup::app
