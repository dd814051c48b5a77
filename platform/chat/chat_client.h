#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/chat/chat_listener.h"

namespace dustup::platform {

// Who the chat admits: the backend's player id and a token the backend issued to that
// player. The chat names the player by the display name the backend holds.
struct ChatAuthenticationValues {
  std::string UserId;
  std::string Token;
  // The session key issued with the token: a network client seals with it and sends it
  // nowhere. Empty: the chat does not seal.
  std::string SessionKey;
};

// A connection to the chat service. Requests are queued and sent by the client's own
// worker when UseBackgroundSendReceiveThread is set (the game sets it), otherwise by
// Service; notifications wait until Service delivers them to the listener.
class ChatClient {
 public:
  virtual ~ChatClient() = default;

  std::string ChatRegion = "EU";
  bool UseBackgroundSendReceiveThread = false;

  virtual bool Connect(const std::string& appId, const std::string& appVersion,
                       const ChatAuthenticationValues& authValues) = 0;
  virtual void Service() = 0;
  virtual void Disconnect() = 0;
  virtual ChatState State() const = 0;
  virtual bool Subscribe(const std::vector<std::string>& channels) = 0;
  virtual bool Unsubscribe(const std::vector<std::string>& channels) = 0;
  // `forwardAsWebhook` is accepted for the game's call and never forwarded: there is no
  // web hook behind our chat.
  virtual bool PublishMessage(const std::string& channelName, const std::string& message,
                              bool forwardAsWebhook = false) = 0;
  virtual bool SendPrivateMessage(const std::string& target, const std::string& message) = 0;
  virtual bool SetOnlineStatus(int status, const std::string& message = {}) = 0;
};

// Makes chat clients for one phone (a per-World service). The listener must outlive the
// client; the component that creates a client owns it.
class ChatClientFactory {
 public:
  virtual ~ChatClientFactory() = default;
  virtual std::unique_ptr<ChatClient> Create(ChatListener& listener) = 0;
};

}  // namespace dustup::platform
