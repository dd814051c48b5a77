#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "services/relay/match_report.h"

namespace dustup::services::relay {

// Bounds on what one client may put into the relay. The defaults leave a duel's traffic
// (the largest message is the attribute exchange, well under 1 KiB) far inside them.
struct RelayLimits {
  std::size_t max_message_bytes = 16 * 1024;
  int max_json_depth = 16;
  std::size_t max_connections = 10000;
  std::size_t max_rooms = 5000;
  int max_players_per_room = 16;
  std::size_t max_room_name_bytes = 128;
  std::size_t max_room_properties = 32;
  std::size_t max_property_key_bytes = 64;
  std::size_t max_property_value_bytes = 512;
  std::size_t max_lobby_keys = 32;
  std::size_t max_cached_messages = 256;
  std::size_t max_cache_bytes = 128 * 1024;
  std::size_t max_method_name_bytes = 64;
  std::size_t max_resource_name_bytes = 128;
  int max_objects_per_player = 64;
  int max_scene_index = 255;
  // A send time stamped by the client is believed only as far into the past as its link's
  // measured one-way time, and this much more for the clocks' granularity.
  std::int64_t send_time_slack_ms = 20;
  // A connection that has not asked for admission by then is hung up on.
  std::int64_t auth_deadline_ms = 5000;
  // What one connection may send: a steady rate and a burst above it, in messages and in
  // bytes. A duel sends a few messages a second; past the budget the peer is dropped.
  double messages_per_second = 50;
  double message_burst = 200;
  double bytes_per_second = 64 * 1024;
  double byte_burst = 256 * 1024;

  // What one client can make the relay send, and how large anything it sends may be.
  // The transport delivers no packet over its cap (ENet's, on dustup-server's host): the
  // relay never hands it one, it splits the lobby's room list into pages instead.
  std::size_t max_packet_bytes = 64 * 1024;
  // The lobby-visible keys and values of one room together: the lobby shows each room to
  // every browsing player, so one room must not fill their links. The game's rooms show
  // well under 300 bytes.
  std::size_t max_lobby_properties_bytes = 1024;
  // Bytes the relay sends because of one client's messages (replies, what the room and
  // the lobby hear) are charged to that client. Each byte it sends earns it
  // `amplification_ratio` bytes, time earns it a steady rate, both up to a burst; past the
  // burst the client is dropped. The burst covers a lobby join of thousands of rooms and a
  // few room changes heard by a full lobby.
  double amplification_ratio = 4;
  double amplified_bytes_per_second = 128 * 1024;
  double amplified_byte_burst = 4 * 1024 * 1024;
};

// How the relay's network side meets many phones and a few hostile ones. The defaults fit
// ten thousand duelling rooms (twenty thousand phones) on one public UDP port.
struct RelayNetworkOptions {
  // ENet hosts sharing the public port (SO_REUSEPORT), each served by a thread of its own:
  // the kernel spreads the phones over them by address, so a phone still dials one port.
  // Eight hosts of 3 800 hold twenty thousand phones with room for an uneven spread.
  int workers = 8;
  // Phones one host serves. ENet allows 4 095 slots a host; the slots above this number
  // are kept free so that a phone past the limit hears why instead of timing out.
  std::size_t peers_per_worker = 3800;
  // Connections from one address still waiting for admission, and from one address and
  // port: one socket may not take every slot.
  std::size_t pending_per_address = 16;
  std::size_t peers_per_endpoint = 2;
  // Connections waiting for admission in all; one more takes the place of the one that
  // has waited longest, so a crowd reconnecting from many addresses cannot keep a player
  // (who asks for admission at once) out.
  std::size_t pending_in_all = 4096;
  // Asked of the kernel for each host's socket; it may grant less (net.core.rmem_max).
  int receive_buffer_bytes = 8 * 1024 * 1024;
  int send_buffer_bytes = 4 * 1024 * 1024;
  // A turn of a full host that handled little waits this long before the next (a host of
  // fewer phones proportionally less), so ENet's walk over every peer is paid once for a
  // batch of packets rather than for each one.
  int turn_period_us = 1000;
  // How often an idle link is pinged by the relay (ENet's own default is every 500 ms).
  int ping_interval_ms = 1000;
  // What may wait to go out to one peer, unacknowledged; past it the peer is dropped.
  std::size_t max_queued_bytes = 512 * 1024;
  std::size_t max_queued_messages = 2048;
  // Error replies and log lines one connection can cause: a burst, then this many a second.
  double complaint_burst = 8;
  double complaints_per_second = 1;
  // A connection whose last this many packets were all refused sends nothing else: it goes.
  int max_junk_streak = 32;
};

using LogSink = std::function<void(const std::string& line)>;
// Checks the custom authentication: was this token issued to this player? Called with the
// relay's structure lock held: it must not wait for anything slow.
using TokenVerifier = std::function<bool(const std::string& user_id, const std::string& token)>;

struct RelayOptions {
  // Only clients of this game version are admitted.
  std::string game_version = "1.0";
  RelayLimits limits;
  // Written to from whichever thread handles a message, several at once on a busy relay.
  LogSink log;
  // Told how each two-player match the relay carries goes; none: nobody is told.
  MatchReportSink match_report;
  // Each match's terms as the backend knows them; none, or none for a match: the match
  // is not refereed, and only a player leaving decides it.
  MatchTermsSource match_terms;
  RefereeRules referee;
};

}  // namespace dustup::services::relay
