#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

class Store;

// Accounts, the devices that log into them, session tickets and bans.
class Accounts {
 public:
  Accounts(Store& store, std::chrono::seconds session_lifetime);

  // One account per device id; a new one only when create_account is set.
  Result<LoginResult> LoginWithDevice(const LoginRequest& request, TimePoint now);

  // The player a ticket was issued to, while it is valid and the account is not banned.
  Result<std::string> Authenticate(std::string_view ticket, TimePoint now);

  Result<AccountInfo> InfoById(std::string_view player_id);
  Result<AccountInfo> InfoByDisplayName(std::string_view display_name);
  Result<std::string> UpdateDisplayName(const std::string& player_id, std::string_view name);

  Result<Done> SetBanned(std::string_view player_id, bool banned);

  // Inside a transaction the caller holds.
  std::optional<AccountInfo> Read(std::string_view player_id);
  bool IsBanned(std::string_view player_id);
  bool Exists(std::string_view player_id);
  std::vector<std::string> Banned();
  // Oldest first.
  std::vector<AccountListing> List(int offset, int limit);

 private:
  std::string CreateAccount(const std::string& device_id, TimePoint now);
  std::string IssueTicket(const std::string& player_id, TimePoint expires_at);

  Store& store_;
  std::chrono::seconds session_lifetime_;
};

}  // namespace dustup::services::backend
