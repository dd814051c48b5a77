#include "services/backend/push.h"

#include "services/backend/limits.h"
#include "services/backend/store.h"

namespace dustup::services::backend {

Push::Push(Store& store) : store_(store) {}

PushMessage Push::Queue(const std::string& device_token, const std::string& receiver_id,
                        const std::string& sender_id, const std::string& subject,
                        const std::string& body, TimePoint now) {
  Statement row = store_.Query(
      "INSERT INTO push_messages(device_token, player_id, sender_id, subject, body, sent_at) "
      "VALUES (?, ?, ?, ?, ?, ?) RETURNING message_id",
      device_token, receiver_id, sender_id, subject, body, ToUnixMillis(now));
  std::int64_t id = row.Step() ? row.Int(0) : 0;
  return PushMessage{id, device_token, receiver_id, sender_id, subject, body, now};
}

std::vector<PushMessage> Push::Deliver(const std::string& sender_id, const std::string& receiver_id,
                                       const std::string& subject, const std::string& body,
                                       TimePoint now) {
  std::vector<std::string> devices;
  {
    Statement rows = store_.Query(
        "SELECT device_token FROM push_devices WHERE player_id = ? ORDER BY registered_at, rowid",
        receiver_id);
    while (rows.Step()) devices.push_back(rows.Text(0));
  }
  std::vector<PushMessage> messages;
  for (const std::string& device : devices) {
    messages.push_back(Queue(device, receiver_id, sender_id, subject, body, now));
  }
  return messages;
}

Result<std::vector<PushMessage>> Push::Register(const std::string& player_id,
                                                const PushRegistration& registration,
                                                TimePoint now) {
  if (!TextRules::IsValidName(registration.device_token, Limits::kMaxIdBytes * 4)) {
    return MakeError(ErrorCode::InvalidArgument, "the device token is empty or malformed");
  }
  if (registration.confirmation_message.size() > Limits::kMaxPushBodyBytes ||
      !TextRules::IsValidUtf8(registration.confirmation_message)) {
    return MakeError(ErrorCode::InvalidArgument, "the confirmation text is too long");
  }
  Store::Transaction transaction(store_, Store::Mode::Write);
  // A token names one app install; when another account logs in there, it moves along.
  store_.Run(
      "INSERT INTO push_devices(device_token, player_id, registered_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(device_token) DO UPDATE SET player_id = ?2, registered_at = ?3",
      registration.device_token, player_id, ToUnixMillis(now));
  std::vector<PushMessage> messages;
  if (registration.send_confirmation) {
    messages.push_back(Queue(registration.device_token, player_id, "", "",
                             registration.confirmation_message, now));
  }
  transaction.Commit();
  return messages;
}

Result<std::vector<PushMessage>> Push::Take(const std::string& device_token) {
  Store::Transaction transaction(store_, Store::Mode::Write);
  std::vector<PushMessage> messages;
  {
    Statement rows = store_.Query(
        "SELECT message_id, player_id, sender_id, subject, body, sent_at FROM push_messages "
        "WHERE device_token = ? ORDER BY message_id",
        device_token);
    while (rows.Step()) {
      messages.push_back(PushMessage{rows.Int(0), device_token, rows.Text(1), rows.Text(2),
                                     rows.Text(3), rows.Text(4), FromUnixMillis(rows.Int(5))});
    }
  }
  store_.Run("DELETE FROM push_messages WHERE device_token = ?", device_token);
  transaction.Commit();
  return messages;
}

void Push::SetListener(PushListener listener) {
  std::lock_guard<std::mutex> lock(listener_mutex_);
  listener_ = std::move(listener);
}

void Push::Notify(const std::vector<PushMessage>& messages) {
  PushListener listener;
  {
    std::lock_guard<std::mutex> lock(listener_mutex_);
    listener = listener_;
  }
  if (!listener) return;
  for (const PushMessage& message : messages) listener(message);
}

}  // namespace dustup::services::backend
