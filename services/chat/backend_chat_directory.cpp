/*
 * Connects the chat to the backend through two callbacks, one that checks a player's realtime
 * token and one that looks up a display name. Token checks go straight to the core, while name
 * lookups go through a shared NameReader that logs in on first use and keeps its ticket.
 */
#include "services/chat/backend_chat_directory.h"

#include <mutex>
#include <string>

#include "services/backend/backend_core.h"

namespace dustup::services::chat {

namespace {

constexpr const char* kChatServiceDevice = "dustup-chat-service";

// The chat's own session for reading display names; renewed when it lapses.
class NameReader {
 public:
  explicit NameReader(backend::BackendCore& core) : core_(core) {}

  std::string DisplayName(const std::string& player_id) {
    // Held across the backend calls as well, so lookups run one at a time and two threads cannot
    // both renew the ticket.
    std::lock_guard<std::mutex> lock(mutex_);
    // The second round is for a lapsed ticket: it is cleared, and the loop logs in again and
    // repeats the request once. Any other error gives an empty name at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (ticket_.empty() && !LogIn()) return {};
      backend::AccountInfoRequest request;
      request.player_id = player_id;
      auto info = core_.GetAccountInfo(ticket_, request);
      if (info.ok()) return info.value().display_name;
      if (info.error().code != backend::ErrorCode::InvalidSessionTicket) return {};
      ticket_.clear();
    }
    return {};
  }

 private:
  bool LogIn() {
    auto login = core_.LoginWithDevice({kChatServiceDevice, true});
    if (!login.ok()) return false;
    ticket_ = login.value().session_ticket;
    return true;
  }

  backend::BackendCore& core_;
  std::mutex mutex_;
  // Empty means there is no session; guarded by mutex_.
  std::string ticket_;
};

}  // namespace

ChatDirectory ChatDirectoryFor(backend::BackendCore& core) {
  // Shared, so the reader lives as long as the callback and copies of it use one session. The core
  // is held by reference and must outlive the directory.
  auto names = std::make_shared<NameReader>(core);
  ChatDirectory directory;
  directory.verify = [&core](const std::string& player_id, const std::string& token) {
    return core.VerifyRealtimeToken(player_id, token);
  };
  directory.display_name = [names](const std::string& player_id) { return names->DisplayName(player_id); };
  return directory;
}

}  // namespace dustup::services::chat
