/*
 * Hands reminders to a queue together with the current world time; Update takes out those that are
 * due, logs each one and then moves its text into shown_.
 */
#include "social/push_notification_manager.h"

namespace dustup {

void PushNotificationManager::ScheduleNotification(float _time, const std::string& _pushBody) {
  notifications_.Schedule(world().Time(), static_cast<double>(_time), _pushBody);
}

void PushNotificationManager::ClearLocalNotifications() { notifications_.Clear(); }

void PushNotificationManager::Update() {
  if (notifications_.Waiting() == 0) return;
  for (std::string& body : notifications_.TakeDue(world().Time())) {
    world().log().Log("Local notification: " + body);
    shown_.push_back(std::move(body));
  }
}

}  // namespace dustup
