#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace dustup::platform {

// A push message as the phone receives it.
struct PushNotification {
  std::string Title;
  std::string Body;
};

struct ReceivedPushMessage {
  std::string From;
  std::map<std::string, std::string> Data;
  std::optional<PushNotification> Notification;
};

// The phone's push-messaging client: it hands out the device's registration token and
// the messages sent to this device. Both handlers run from the World's inbox, on the
// main loop; the token may come before or after anything else the game does.
class PushClient {
 public:
  using TokenReceived = std::function<void(const std::string& token)>;
  using MessageReceived = std::function<void(const ReceivedPushMessage& message)>;

  virtual ~PushClient() = default;
  // Replaces the handlers; the token is (re)announced after this call.
  virtual void Subscribe(TokenReceived onToken, MessageReceived onMessage) = 0;
  virtual void Unsubscribe() = 0;
};

}  // namespace dustup::platform
