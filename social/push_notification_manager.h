#pragma once

#include <string>

#include "common/single_instance.h"
#include "platform/push/push_client.h"

namespace dustup {

// Local notifications (the spinner's "come back" reminder). They have no effect on this
// platform; the calls are kept so the game asks for them where it would.
class PushNotificationManager : public SingleInstance<PushNotificationManager> {
 public:
  static PushNotificationManager* Instance() { return instance(); }

  void ScheduleNotification(float _time, const std::string& _pushBody) { notifications_.Schedule(_time, _pushBody); }
  void ClearLocalNotifications() { notifications_.Clear(); }

  std::string_view ClassName() const override { return "PushNotificationManager"; }

 private:
  platform::LocalNotifications notifications_;
};

}  // namespace dustup
