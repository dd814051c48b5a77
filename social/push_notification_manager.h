#pragma once

#include <string>
#include <vector>

#include "common/single_instance.h"
#include "platform/push/local_notifications.h"

namespace dustup {

// Local notifications (the spinner's "come back" reminder), kept on the World's clock.
// When one comes due it is shown the way this platform shows them: a line in the game's
// log and an entry in Shown(), in the order they came due.
class PushNotificationManager : public SingleInstance<PushNotificationManager> {
 public:
  static PushNotificationManager* Instance() { return instance(); }

  void ScheduleNotification(float _time, const std::string& _pushBody);
  void ClearLocalNotifications();

  const std::vector<std::string>& Shown() const { return shown_; }
  std::size_t Waiting() const { return notifications_.Waiting(); }

  void Update() override;
  std::string_view ClassName() const override { return "PushNotificationManager"; }

 private:
  platform::LocalNotifications notifications_;
  std::vector<std::string> shown_;
};

}  // namespace dustup
