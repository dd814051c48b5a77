#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "services/relay/authenticator.h"
#include "services/relay/connections.h"
#include "services/relay/lobby.h"
#include "services/relay/message_router.h"
#include "services/relay/relay_clock.h"
#include "services/relay/relay_context.h"
#include "services/relay/relay_options.h"
#include "services/relay/room_directory.h"
#include "services/relay/room_operations.h"

namespace dustup::services::relay {

// The realtime relay, knowing nothing of transports: a transport opens a connection with
// a link to its client, hands in every packet as text, and closes it when the client is
// gone. Requests are handled one at a time under one lock, so one sender's messages go
// out in the order they came in. Nothing here throws at a caller.
class RelayCore {
 public:
  RelayCore(RelayOptions options, TokenVerifier verifier,
            std::shared_ptr<const TimeSource> time = nullptr);
  RelayCore(const RelayCore&) = delete;
  RelayCore& operator=(const RelayCore&) = delete;

  ConnectionId Open(PeerLink link);
  void Receive(ConnectionId id, std::string_view text);
  // The client is gone: it leaves its room (the others hear it) and the lobby.
  void Close(ConnectionId id);
  // Hangs up on every connection that has not asked for admission within the deadline.
  // The transport calls it now and then.
  void Sweep();

  // Bans as the backend tells them: a banned player's connections end now, and it is not
  // admitted again until the ban is lifted. The relay never asks the store for them.
  void SetBanned(const std::string& user_id, bool banned);
  void ReplaceBans(std::set<std::string> banned);

  // The shared clock, in whole milliseconds. Safe to read without the lock.
  std::int64_t NowMillis() const { return clock_.NowMillis(); }
  const RelayOptions& options() const { return options_; }

  std::size_t RoomCount() const;
  std::size_t PlayersOnline() const;

 private:
  void Dispatch(Connection& connection, const std::string& type, const nlohmann::json& message);
  void Admit(Connection& connection, const nlohmann::json& message);
  void Pong(Connection& connection, const nlohmann::json& message);
  // Tells the client why, takes it out of its room and the lobby, and hangs up.
  void HangUp(ConnectionId id, const std::string& op, ErrorCode code);
  // Sends to one client through its transport, unless the text passes the packet cap.
  void Emit(ConnectionId to, const std::string& text,
            const std::function<void(const std::string&)>& send);
  // Charges what the last message made the relay send to its sender; drops the sender
  // once it is over its budget.
  void ChargeSender(ConnectionId id);

  RelayOptions options_;
  Authenticator authenticator_;
  RelayClock clock_;
  mutable std::mutex mutex_;
  Connections connections_;
  RoomDirectory rooms_;
  Lobby lobby_;
  RelayContext context_;
  RoomOperations room_operations_;
  MessageRouter router_;
  std::set<std::string> banned_;
  std::size_t emitted_ = 0;  // bytes sent since the message being handled came in
};

}  // namespace dustup::services::relay
