/*
 * Brings together two events that arrive independently, a device login at the backend and a push
 * token from the push client, and registers the device for pushes once both are in. Start
 * subscribes for pushes and sends the login; each answer stores its half and calls
 * RegisterForPush, so either may come first. Received messages are turned into text in lastMsg,
 * which Update copies to the diagnostic label. The callbacks hold a Ref and resolve it when they
 * run, so an answer that arrives after the component has gone is dropped.
 */
#include "social/firebase_manager.h"

#include "common/scene_objects.h"
#include "platform/engine/world.h"

namespace dustup {

namespace {

template <class Result>
platform::BackendClient::ResultHandler<Result> BindTo(FirebaseManager& self,
                                                      void (FirebaseManager::*method)(const Result&)) {
  engine::Ref<FirebaseManager> ref = self.RefTo<FirebaseManager>();
  return [ref, method](const Result& result) {
    if (FirebaseManager* live = ref.get()) (live->*method)(result);
  };
}

}  // namespace

void FirebaseManager::Start() {
  platform::PushClient* push = world().Service<platform::PushClient>();
  if (!push) {
    // Without push messaging there is nothing to register for, and no second login.
    world().log().Log("FirebaseManager: this phone has no push messaging");
    return;
  }
  {
    engine::Ref<FirebaseManager> self = RefTo<FirebaseManager>();
    push->Subscribe(
        [self](const std::string& token) {
          if (FirebaseManager* live = self.get()) live->OnTokenReceived(token);
        },
        [self](const platform::ReceivedPushMessage& message) {
          if (FirebaseManager* live = self.get()) live->OnMessageReceived(message);
        });
  }
  platform::BackendClient* backend = world().Service<platform::BackendClient>();
  // The push subscription made above stays in place without a backend, so messages still reach
  // lastMsg; only the login and the registration are left out.
  if (!backend) return;
  platform::LoginWithDeviceIdRequest request;
  request.DeviceId = world().options().deviceId;
  request.CreateAccount = true;
  engine::Ref<FirebaseManager> self = RefTo<FirebaseManager>();
  backend->LoginWithDeviceId(
      request, [self](const platform::LoginResult& r) { if (FirebaseManager* live = self.get()) live->OnLoginSuccess(r); },
      [self](const platform::BackendError& e) { if (FirebaseManager* live = self.get()) live->OnApiError(e); });
}

void FirebaseManager::OnDestroy() {
  if (platform::PushClient* push = world().Service<platform::PushClient>()) push->Unsubscribe();
}

void FirebaseManager::Update() { scene_objects::SetLabel(DiagnosticLabel, lastMsg); }

void FirebaseManager::OnLoginSuccess(const platform::LoginResult& result) {
  world().log().Log("PlayFab: login successful");
  playFabId = result.PlayFabId;
  RegisterForPush();
}

void FirebaseManager::OnTokenReceived(const std::string& token) {
  // The token is the device's address for pushes: it is not written to the log.
  world().log().Log("Firebase: received a registration token");
  pushToken = token;
  RegisterForPush();
}

void FirebaseManager::RegisterForPush() {
  // Both the login and the token end here, and the first of them finds the other string still
  // empty and returns. If the token arrives first, OnLoginSuccess makes the call that gets
  // through.
  if (pushToken.empty() || playFabId.empty()) return;
  // The same token reported again under the same login sends nothing, while a new token or a new
  // player id differs from the stored pair and registers again.
  if (pushToken == registered_token_ && playFabId == registered_player_) return;
  platform::BackendClient* backend = world().Service<platform::BackendClient>();
  if (!backend) return;
  // Stored before the request goes out, so a repeated token that arrives while the answer is
  // pending is already recognised as a duplicate.
  registered_token_ = pushToken;
  registered_player_ = playFabId;
  platform::AndroidDevicePushNotificationRegistrationRequest request;
  request.DeviceToken = pushToken;
  request.SendPushNotificationConfirmation = true;
  request.ConfirmationMessage = "Push notifications registered successfully";
  engine::Ref<FirebaseManager> self = RefTo<FirebaseManager>();
  backend->AndroidDevicePushNotificationRegistration(
      request,
      [self](const platform::AndroidDevicePushNotificationRegistrationResult&) {
        if (FirebaseManager* live = self.get()) live->world().log().Log("PlayFab: Push Registration Successful");
      },
      [self](const platform::BackendError& e) { if (FirebaseManager* live = self.get()) live->OnApiError(e); });
}

void FirebaseManager::OnApiError(const platform::BackendError& error) {
  world().log().Log("PlayFab: api error: " + error.GenerateErrorReport());
}

void FirebaseManager::OnMessageReceived(const platform::ReceivedPushMessage& message) {
  engine::DebugLog& log = world().log();
  log.Log("PlayFab: Received a new message from: " + message.From);
  // The summary covers one message only: one that has neither data nor a notification leaves it
  // empty.
  lastMsg.clear();
  if (!message.Data.empty()) {
    // Starts as an object so the pairs become its members: a single pair k, v gives the line DATA:
    // {"k":"v"}.
    nlohmann::json data = nlohmann::json::object();
    for (const auto& [key, value] : message.Data) data[key] = value;
    lastMsg += "DATA: " + data.dump() + "\n";
    log.Log("PlayFab: Received a message with data:");
    for (const auto& [key, value] : message.Data) log.Log("PlayFab data element: " + key + "," + value);
  }
  if (message.Notification) {
    log.Log("PlayFab: Received a notification:");
    lastMsg += "TITLE: " + message.Notification->Title + "\n";
    lastMsg += "BODY: " + message.Notification->Body + "\n";
  }
}

}  // namespace dustup
