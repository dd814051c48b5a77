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
  // A send time stamped by the client is believed only this far into the past.
  std::int64_t max_send_time_age_ms = 5000;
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

using LogSink = std::function<void(const std::string& line)>;
// Checks the custom authentication: was this token issued to this player?
using TokenVerifier = std::function<bool(const std::string& user_id, const std::string& token)>;

struct RelayOptions {
  // Only clients of this game version are admitted.
  std::string game_version = "1.0";
  RelayLimits limits;
  LogSink log;
  // Told how each two-player match the relay carries goes; none: nobody is told.
  MatchReportSink match_report;
};

}  // namespace dustup::services::relay
