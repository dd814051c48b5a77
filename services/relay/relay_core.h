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
// gone. Any thread may call in, for any connection.
//
// One connection's messages are handled one at a time, under its own lock, so what they
// cause goes out in the order they came in. The traffic of a room's players (calls,
// events, creations, the scene) is forwarded under the room's own lock alone, so rooms
// never wait for each other and every player of a room hears it in one order. What
// changes the relay's structure (admission, the lobby, rooms coming and going, players
// entering and leaving, bans, the sweep) takes one structure lock besides; it waits for
// a room's forwarding only for the room it changes. Nothing here throws at a caller.
class RelayCore {
 public:
  RelayCore(RelayOptions options, TokenVerifier verifier,
            std::shared_ptr<const TimeSource> time = nullptr);
  RelayCore(const RelayCore&) = delete;
  RelayCore& operator=(const RelayCore&) = delete;

  ConnectionId Open(PeerLink link);
  void Receive(ConnectionId id, std::string_view text);
  // What the transport last measured of the link's one-way time: how far before its
  // arrival a client's own stamp on a message may say it was sent.
  void SetLinkDelay(ConnectionId id, std::int64_t one_way_ms);
  // The client is gone: it leaves its room (the others hear it) and the lobby.
  void Close(ConnectionId id);
  // Hangs up on every connection that has not asked for admission within the deadline.
  // The transport calls it now and then.
  void Sweep();

  // Bans as the backend tells them: a banned player's connections end now, and it is not
  // admitted again until the ban is lifted. The relay never asks the store for them.
  void SetBanned(const std::string& user_id, bool banned);
  void ReplaceBans(std::set<std::string> banned);

  // The shared clock, in whole milliseconds. Safe to read from any thread.
  std::int64_t NowMillis() const { return clock_.NowMillis(); }
  const RelayOptions& options() const { return options_; }

  std::size_t RoomCount() const;
  std::size_t PlayersOnline() const;

 private:
  // The structure's requests, with the structure lock held.
  void Dispatch(Connection& connection, const std::string& type, const nlohmann::json& message);
  // What a room's players send each other, and pings: no lock shared by all rooms.
  void Forward(Connection& connection, const std::string& type, const nlohmann::json& message);
  static bool Forwarded(const std::string& type);
  void Admit(Connection& connection, const nlohmann::json& message);
  void Pong(Connection& connection, const nlohmann::json& message);
  // Tells the client why, takes it out of its room and the lobby, and hangs up.
  void HangUp(ConnectionId id, const std::string& op, ErrorCode code);
  // Sends to one client through its transport, unless the text passes the packet cap.
  void Emit(ConnectionId to, const std::string& text,
            const std::function<void(const std::string&)>& send);
  // Charges `emitted`, what the last message made the relay send, to its sender; drops
  // the sender once it is over its budget. With the sender's turn held.
  void ChargeSender(Connection& connection, std::size_t emitted);
  // Drops a client that has spent its budget.
  void Overspent(ConnectionId id, const std::string& line);

  RelayOptions options_;
  Authenticator authenticator_;
  RelayClock clock_;
  // Admission, the lobby, the room directory, bans: the relay's structure.
  mutable std::mutex structure_;
  Connections connections_;
  RoomDirectory rooms_;
  Lobby lobby_;
  RelayContext context_;
  RoomOperations room_operations_;
  MessageRouter router_;
  std::set<std::string> banned_;
};

}  // namespace dustup::services::relay
