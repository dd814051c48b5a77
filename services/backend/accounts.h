#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/device_cache.h"
#include "services/backend/result.h"
#include "services/backend/session_tickets.h"

namespace dustup::services::backend {

class Store;

// Accounts, the devices that log into them, session tickets and bans.
//
// A returning device's login reads nothing once this server has seen the device (its
// binding is remembered, see DeviceCache), one statement otherwise: its ticket is signed,
// not stored, and its last-login time is kept in memory and written for many logins at
// once (at most a second or kMaxPendingLogins later, and when the accounts close).
// Tickets and remembered devices are checked against the signature, the expiry and a set
// of banned players held in memory, which a ban through this server changes at once and a
// ban from another process reaches within a second (on a file store, logins see it at
// once).
class Accounts {
 public:
  static constexpr std::size_t kMaxPendingLogins = 50000;
  static constexpr std::size_t kRememberedDevices = 1 << 18;

  Accounts(Store& store, std::chrono::seconds session_lifetime);
  ~Accounts();
  Accounts(const Accounts&) = delete;
  Accounts& operator=(const Accounts&) = delete;

  // Before any login: the secret that signs tickets, and the banned players.
  void Start(std::string session_secret, TimePoint now);
  // Writes the last-login times kept in memory.
  void FlushLogins();

  // One account per device id; a new one only when create_account is set.
  Result<LoginResult> LoginWithDevice(const LoginRequest& request, TimePoint now);

  // The player a ticket was issued to, while it is valid and the account is not banned.
  Result<std::string> Authenticate(std::string_view ticket, TimePoint now);

  Result<AccountInfo> InfoById(std::string_view player_id);
  Result<AccountInfo> InfoByDisplayName(std::string_view display_name);
  Result<std::string> UpdateDisplayName(const std::string& player_id, std::string_view name);

  // A ban may carry the reason the banned phone is told at its next login.
  Result<Done> SetBanned(std::string_view player_id, bool banned, std::string_view reason = {});
  // The reason of the account's ban; empty when none was given (or no ban stands).
  std::string BanReason(std::string_view player_id);

  // Inside a transaction the caller holds.
  std::optional<AccountInfo> Read(std::string_view player_id);
  bool IsBanned(std::string_view player_id);
  bool Exists(std::string_view player_id);
  std::vector<std::string> Banned();
  // Oldest first.
  // A page of accounts, oldest first; a non-empty `search` keeps those whose id or one of
  // whose devices is exactly it, or whose name holds it (case-blind).
  std::vector<AccountListing> List(int offset, int limit, std::string_view search = {});

 private:
  std::string CreateAccount(const std::string& device_id, TimePoint now);
  std::optional<std::string> CreateAccountInOneStatement(const std::string& device_id,
                                                         TimePoint now, std::string* created);
  std::optional<std::string> PlayerOfDevice(const std::string& device_id, bool* banned);
  std::optional<std::string> Register(const std::string& device_id, bool create, TimePoint now,
                                      bool* created);
  void NoteLogin(const std::string& player_id, TimePoint now);
  bool BannedNow(const std::string& player_id, TimePoint now, bool every_time = false);
  void RefreshBans(TimePoint now, bool every_time);
  void LoadBans();
  std::int64_t BanGeneration();

  Store& store_;
  std::chrono::seconds session_lifetime_;
  std::unique_ptr<SessionTickets> tickets_;
  DeviceCache devices_{kRememberedDevices};

  std::shared_mutex bans_mutex_;
  std::unordered_set<std::string> banned_;
  std::int64_t ban_generation_ = 0;
  std::atomic<std::int64_t> next_ban_check_ms_{0};

  std::mutex logins_mutex_;
  std::unordered_map<std::string, std::int64_t> pending_logins_;
  std::int64_t pending_since_ms_ = 0;
};

}  // namespace dustup::services::backend
