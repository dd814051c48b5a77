#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// The chat's wire format, shared by the chat service and its clients.
//
// One JSON object per packet, UTF-8, field "op" naming the message. On the network it
// travels over ENet: one reliable, ordered channel on the chat's own port.
//
// Client to service:
//   {"op":"hello","user":<player id>,"token":<token>,"app":<application id>,"version":<v>}
//       must come first; the token is the one the backend issued to that player for the
//       realtime services. Anything else before it cuts the client off.
//   {"op":"subscribe","channels":[<name>...]}     {"op":"unsubscribe","channels":[...]}
//   {"op":"publish","channel":<name>,"message":<text>}
//   {"op":"private","to":<player id>,"message":<text>}
//   {"op":"status","status":<int>,"message":<text>}
// Service to client:
//   {"op":"welcome","user":<player id>}
//   {"op":"subscribed","channels":[...],"results":[true|false...]}
//   {"op":"unsubscribed","channels":[...]}
//   {"op":"messages","channel":<name>,"senders":[<display name>...],"messages":[<text>...]}
//       the history of a channel on subscribe, then each new message
//   {"op":"private","sender":<display name>,"message":<text>,"channel":<sender:receiver>}
//   {"op":"status","user":<display name>,"status":<int>,"gotMessage":<bool>,"message":<text>}
//   {"op":"refused","code":<int>,"reason":<text>}   the service closes the connection next
// A sender is named by the display name the backend holds for the player, never by
// anything the client sent.
namespace dustup::protocol::chat {

namespace op {
inline constexpr const char* kHello = "hello";
inline constexpr const char* kSubscribe = "subscribe";
inline constexpr const char* kUnsubscribe = "unsubscribe";
inline constexpr const char* kPublish = "publish";
inline constexpr const char* kPrivate = "private";
inline constexpr const char* kStatus = "status";
inline constexpr const char* kWelcome = "welcome";
inline constexpr const char* kSubscribed = "subscribed";
inline constexpr const char* kUnsubscribed = "unsubscribed";
inline constexpr const char* kMessages = "messages";
inline constexpr const char* kRefused = "refused";
}  // namespace op

// Why the service refused or cut off a client.
enum class RefusalCode {
  BadHello = 1,          // the first message was not a readable hello
  InvalidToken = 2,      // the token was not issued to that player, or has expired
  WrongApplication = 3,  // another application id or version
  Oversized = 4,         // a packet or a message over the bounds
  Flooding = 5,          // more messages than the rate allows
  Malformed = 6,         // a message that could not be read
  ServerFull = 7,
};

struct Limits {
  // From a client; the service's packets may carry a channel's whole history.
  static constexpr std::size_t kMaxPacketBytes = 4096;
  static constexpr std::size_t kMaxServerPacketBytes = 256 * 1024;
  static constexpr std::size_t kMaxMessageBytes = 500;
  static constexpr std::size_t kMaxNameBytes = 128;
  static constexpr std::size_t kMaxTokenBytes = 1024;
  static constexpr std::size_t kMaxChannelsPerRequest = 8;
  static constexpr int kMaxJsonDepth = 4;
};

// What a client sent, once read; fields not used by its op stay empty.
struct ClientMessage {
  std::string op;
  std::string user, token, app, version;
  std::vector<std::string> channels;
  std::string channel, to, message;
  int status = 0;
};

// Reads one packet from a client; none (and `problem`) when it is not a message of ours
// or breaks a bound.
std::optional<ClientMessage> ReadClientMessage(std::string_view packet, std::string* problem);

// What the service sent, once read.
struct ServerMessage {
  std::string op;
  std::string user, channel, sender, message, reason;
  std::vector<std::string> channels, senders, messages;
  std::vector<bool> results;
  int status = 0;
  int code = 0;
  bool gotMessage = false;
};

std::optional<ServerMessage> ReadServerMessage(std::string_view packet, std::string* problem);

// Writers, one per message.
std::string Hello(const std::string& user, const std::string& token, const std::string& app,
                  const std::string& version);
std::string Subscribe(const std::vector<std::string>& channels);
std::string Unsubscribe(const std::vector<std::string>& channels);
std::string Publish(const std::string& channel, const std::string& message);
std::string PrivateTo(const std::string& to, const std::string& message);
std::string Status(int status, const std::string& message);

std::string Welcome(const std::string& user);
std::string Subscribed(const std::vector<std::string>& channels, const std::vector<bool>& results);
std::string Unsubscribed(const std::vector<std::string>& channels);
std::string Messages(const std::string& channel, const std::vector<std::string>& senders,
                     const std::vector<std::string>& messages);
std::string PrivateFrom(const std::string& sender, const std::string& message, const std::string& channel);
std::string StatusOf(const std::string& user, int status, bool gotMessage, const std::string& message);
std::string Refused(RefusalCode code, const std::string& reason);

}  // namespace dustup::protocol::chat
