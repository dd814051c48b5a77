#pragma once

#include <string>

#include "platform/backend_client/backend_client.h"
#include "platform/engine/component.h"
#include "platform/engine/ui.h"
#include "platform/push/push_client.h"

namespace dustup {

// The device's push messages: it logs in on its own, takes the device's registration
// token from the push client, registers the device with the backend once it has both,
// and keeps a readable summary of the last message received.
class FirebaseManager : public engine::Component {
 public:
  std::string pushToken;
  std::string playFabId;
  std::string lastMsg;
  // The diagnostic label that shows lastMsg while this component is enabled.
  engine::Ref<engine::Text> DiagnosticLabel;

  void OnTokenReceived(const std::string& token);
  void OnMessageReceived(const platform::ReceivedPushMessage& message);

  std::string_view ClassName() const override { return "FirebaseManager"; }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnLoginSuccess(const platform::LoginResult& result);
  void OnApiError(const platform::BackendError& error);
  void RegisterForPush();

  // The token and login the last registration was made with.
  std::string registered_token_, registered_player_;
};

}  // namespace dustup
