#pragma once

#include <string>
#include <vector>

namespace dustup::platform {

enum class ChatState { Uninitialized, ConnectingToFrontEnd, Authenticating, ConnectedToFrontEnd, Disconnected };

const char* ChatStateName(ChatState state);

enum class DebugLevel { Error = 1, Warning = 2, Info = 3 };

// What a chat client tells the component that created it. Every call comes from
// ChatClient::Service, on the thread that services it: the game's main loop.
class ChatListener {
 public:
  virtual ~ChatListener() = default;
  virtual void DebugReturn(DebugLevel level, const std::string& message) = 0;
  virtual void OnChatStateChange(ChatState state) = 0;
  virtual void OnConnected() = 0;
  virtual void OnDisconnected() = 0;
  virtual void OnGetMessages(const std::string& channelName, const std::vector<std::string>& senders,
                             const std::vector<std::string>& messages) = 0;
  virtual void OnPrivateMessage(const std::string& sender, const std::string& message,
                                const std::string& channelName) = 0;
  virtual void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) = 0;
  virtual void OnUnsubscribed(const std::vector<std::string>& channels) = 0;
  virtual void OnStatusUpdate(const std::string& user, int status, bool gotMessage, const std::string& message) = 0;
};

}  // namespace dustup::platform
