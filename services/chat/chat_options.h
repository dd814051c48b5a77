#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "protocol/chat/chat_wire.h"

namespace dustup::services::chat {

// Who a chat client is, as the backend knows it. The chat never believes a name a client
// claims: it admits a player id only with a token the backend issued to that player, and
// names a sender by the display name the backend holds for it.
struct ChatDirectory {
  // The token was issued to exactly this player, is unexpired, and the player may play.
  std::function<bool(const std::string& player_id, const std::string& token)> verify;
  // The player's display name now; empty when it has none yet.
  std::function<std::string(const std::string& player_id)> display_name;
};

struct ChatOptions {
  std::string application_id = "dustup-chat";
  std::vector<std::string> versions = {"v1.0"};
  // Messages a channel keeps and sends to a new subscriber.
  std::size_t history_length = 50;
  std::size_t max_message_bytes = protocol::chat::Limits::kMaxMessageBytes;
  // A client may send `rate_burst` messages at once and `rate_per_second` on average
  // (publish, private and status count); past that it is cut off.
  double rate_burst = 8.0;
  double rate_per_second = 1.0;
  std::size_t max_clients = 4096;
  std::size_t max_channels_per_client = 8;
  // Channels the chat holds at once; a subscription that would open one more is refused.
  // A channel nobody listens to and nobody spoke in is gone at once.
  std::size_t max_channels = 4096;
  // A connection that has not said hello this long after it opened is cut off, and one
  // address may hold only so many such connections at once (phones behind one gateway
  // share an address, and each says hello within a moment of connecting).
  double hello_deadline_seconds = 5.0;
  std::size_t waiting_for_hello_per_address = 16;
  // One sender's share of a channel: of the history a newcomer is sent (past it the
  // sender's own oldest message goes, not someone else's), and of the channel's messages
  // in any second (past it the sender is cut off as a flooder).
  std::size_t history_per_sender = 5;
  std::size_t channel_messages_per_sender_per_second = 3;
  std::function<void(const std::string&)> log;
};

inline ChatOptions DefaultChatOptions() { return ChatOptions{}; }

}  // namespace dustup::services::chat
