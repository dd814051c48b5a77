#include "services/backend/push.h"

#include <chrono>
#include <string>

#include "services/backend/limits.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

// Admit counts over this window and RecordSend prunes by it. Pruning by a shorter one would delete
// sends that still count.
constexpr std::chrono::seconds kWindow{Limits::kPushWindowSeconds};

Error Allowed() { return MakeError(ErrorCode::Ok, ""); }

Error TooMany(std::string message) {
  return MakeError(ErrorCode::TooManyRequests, std::move(message));
}

}  // namespace

Push::Push(Store& store) : store_(store) {}

PushMessage Push::Queue(const std::string& device_token, const std::string& receiver_id,
                        const std::string& sender_id, const std::string& subject,
                        const std::string& body, TimePoint now) {
  std::int64_t id = 0;
  {
    // The database assigns message_id, and RETURNING brings it back so that the returned message
    // carries the id of its stored row. The inner block closes the statement before KeepNewest
    // deletes from the same table.
    Statement row = store_.Query(
        "INSERT INTO push_messages(device_token, player_id, sender_id, subject, body, sent_at) "
        "VALUES (?, ?, ?, ?, ?, ?) RETURNING message_id",
        device_token, receiver_id, sender_id, subject, body, ToUnixMillis(now));
    if (row.Step()) id = row.Int(0);
  }
  KeepNewest(device_token);
  return PushMessage{id, device_token, receiver_id, sender_id, subject, body, now};
}

void Push::KeepNewest(const std::string& device_token) {
  // Ids grow with each insert, so the highest are the newest. With a bound of 3 and ids 4, 7, 8
  // and 9 waiting for the device, 4 is deleted.
  store_.Run(
      "DELETE FROM push_messages WHERE device_token = ?1 AND message_id NOT IN ("
      "SELECT message_id FROM push_messages WHERE device_token = ?1 "
      "ORDER BY message_id DESC LIMIT ?2)",
      device_token, Limits::kMaxQueuedPushesPerDevice);
}

int Push::CountSince(const char* column, const std::string& player_id, TimePoint since) {
  // A column name cannot be bound as a parameter, so it is joined into the SQL text. Pass only a
  // literal, as Admit does, never text from a request.
  Statement row = store_.Query(std::string("SELECT COUNT(*) FROM push_sends WHERE ") + column +
                                   " = ? AND sent_at > ?",
                               player_id, ToUnixMillis(since));
  return row.Step() ? static_cast<int>(row.Int(0)) : 0;
}

// The receiver's pushes in the window from its friends, or from strangers: each has its
// own allowance. Who is a friend is read now, from the receiver's own list.
int Push::CountToReceiver(const std::string& receiver_id, TimePoint since, bool from_friends) {
  Statement row = store_.Query(
      std::string("SELECT COUNT(*) FROM push_sends s WHERE s.target_id = ? AND s.sent_at > ? AND ") +
          (from_friends ? "" : "NOT ") +
          "EXISTS (SELECT 1 FROM friends f WHERE f.player_id = s.target_id AND f.friend_id = s.sender_id)",
      receiver_id, ToUnixMillis(since));
  return row.Step() ? static_cast<int>(row.Int(0)) : 0;
}

Error Push::Admit(const std::string& sender_id, const std::string& receiver_id, TimePoint now) {
  TimePoint since = now - kWindow;
  if (CountSince("sender_id", sender_id, since) >= Limits::kMaxPushesPerSender) {
    return TooMany("too many pushes sent; try again in a few minutes");
  }
  // Someone the receiver has not added back is a stranger to the receiver, however many
  // times he adds and removes him.
  bool added_back = store_
                        .Query("SELECT 1 FROM friends WHERE player_id = ? AND friend_id = ?",
                               receiver_id, sender_id)
                        .Step();
  if (CountToReceiver(receiver_id, since, added_back) >=
      (added_back ? Limits::kMaxPushesPerTarget : Limits::kMaxStrangerPushesPerTarget)) {
    return TooMany(added_back ? "that player has had too many pushes; try again in a few minutes"
                              : "that player has had too many pushes from players it has not added; try again later");
  }
  if (added_back) return Allowed();
  Statement row = store_.Query(
      "SELECT COUNT(*) FROM push_sends WHERE sender_id = ? AND target_id = ? AND sent_at > ?",
      sender_id, receiver_id, ToUnixMillis(since));
  if (row.Step() && row.Int(0) >= Limits::kMaxPushesToNonFriend) {
    return TooMany("that player has not added you back yet");
  }
  return Allowed();
}

void Push::RecordSend(const std::string& sender_id, const std::string& receiver_id,
                      TimePoint now) {
  // A send exactly one window old is deleted here, and Admit does not count it either, since it
  // asks for sent_at > since. The pruning takes in all senders, so the rows of players who stopped
  // sending go too.
  store_.Run("DELETE FROM push_sends WHERE sent_at <= ?", ToUnixMillis(now - kWindow));
  store_.Run("INSERT INTO push_sends(sender_id, target_id, sent_at) VALUES (?, ?, ?)", sender_id,
             receiver_id, ToUnixMillis(now));
}

// An empty result can mean a refusal, a text over its bound or a receiver without devices. A
// caller that needs the reason for a refusal asks Admit itself.
std::vector<PushMessage> Push::Deliver(const std::string& sender_id, const std::string& receiver_id,
                                       const std::string& subject, const std::string& body,
                                       TimePoint now) {
  if (Admit(sender_id, receiver_id, now).code != ErrorCode::Ok) return {};
  if (subject.size() > Limits::kMaxPushSubjectBytes || body.size() > Limits::kMaxPushBodyBytes) {
    return {};
  }
  // One send is recorded however many devices the receiver has, even none. It comes after the
  // checks, so a refused or oversized push uses up no allowance.
  RecordSend(sender_id, receiver_id, now);
  std::vector<std::string> devices;
  {
    // The tokens are read in full first, so this query is closed before Queue starts writing.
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

// Neither checks who owns the token nor opens a transaction; Release and Register have done both
// before they get here.
void Push::Forget(const std::string& device_token) {
  store_.Run("DELETE FROM push_messages WHERE device_token = ?", device_token);
  store_.Run("DELETE FROM push_devices WHERE device_token = ?", device_token);
}

// The account's least recently registered devices beyond the bound are given up.
void Push::KeepNewestDevices(const std::string& player_id) {
  std::vector<std::string> stale;
  {
    // OFFSET skips the newest devices and the rest are returned. LIMIT -1 sets no limit; it is
    // there because SQLite takes no OFFSET without a LIMIT. With a bound of 2 and three devices,
    // the oldest is returned.
    Statement rows = store_.Query(
        "SELECT device_token FROM push_devices WHERE player_id = ? "
        "ORDER BY registered_at DESC, rowid DESC LIMIT -1 OFFSET ?",
        player_id, Limits::kMaxPushDevicesPerPlayer);
    while (rows.Step()) stale.push_back(rows.Text(0));
  }
  for (const std::string& token : stale) Forget(token);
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
  // The owner check and the insert share one write transaction, so that the answer of the check
  // still holds when the row is written.
  Store::Transaction transaction(store_, Store::Mode::Write);
  {
    Statement owner =
        store_.Query("SELECT player_id FROM push_devices WHERE device_token = ?",
                     registration.device_token);
    if (owner.Step() && owner.Text(0) != player_id) {
      return MakeError(ErrorCode::DeviceTokenTaken,
                       "that device is registered to another account");
    }
  }
  // A token this player already owns keeps its row and gets a new registered_at, which makes it
  // the newest again for KeepNewestDevices. The player_id needs no update, because the check above
  // lets only the owner through.
  store_.Run(
      "INSERT INTO push_devices(device_token, player_id, registered_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(device_token) DO UPDATE SET registered_at = ?3",
      registration.device_token, player_id, ToUnixMillis(now));
  KeepNewestDevices(player_id);
  std::vector<PushMessage> messages;
  if (registration.send_confirmation) {
    // The confirmation goes straight to Queue, so it is neither judged by Admit nor counted in
    // push_sends.
    messages.push_back(Queue(registration.device_token, player_id, "", "",
                             registration.confirmation_message, now));
  }
  transaction.Commit();
  return messages;
}

Result<Done> Push::Release(const std::string& player_id, const std::string& device_token) {
  Store::Transaction transaction(store_, Store::Mode::Write);
  {
    Statement owner =
        store_.Query("SELECT player_id FROM push_devices WHERE device_token = ?", device_token);
    // An unregistered token and one held by another account get the same answer.
    if (!owner.Step() || owner.Text(0) != player_id) {
      return MakeError(ErrorCode::InvalidArgument, "that device is not registered to you");
    }
  }
  Forget(device_token);
  transaction.Commit();
  return Done{};
}

Result<std::vector<PushMessage>> Push::Take(const std::string& device_token) {
  return TakeWhere(device_token, std::nullopt);
}

Result<std::vector<PushMessage>> Push::TakeFor(const std::string& player_id,
                                               const std::string& device_token) {
  return TakeWhere(device_token, player_id);
}

Result<std::vector<PushMessage>> Push::TakeWhere(const std::string& device_token,
                                                 const std::optional<std::string>& player_id) {
  // An empty owner matches every message: no player id is empty.
  const std::string owner = player_id.value_or("");
  Store::Transaction transaction(store_, Store::Mode::Write);
  std::vector<PushMessage> messages;
  {
    Statement rows = store_.Query(
        "SELECT message_id, player_id, sender_id, subject, body, sent_at FROM push_messages "
        "WHERE device_token = ? AND (? = '' OR player_id = ?) ORDER BY message_id",
        device_token, owner, owner);
    while (rows.Step()) {
      messages.push_back(PushMessage{rows.Int(0), device_token, rows.Text(1), rows.Text(2),
                                     rows.Text(3), rows.Text(4), FromUnixMillis(rows.Int(5))});
    }
  }
  // Must keep the condition of the SELECT above and stay in its transaction: a row that only the
  // DELETE matched would be lost unread.
  store_.Run("DELETE FROM push_messages WHERE device_token = ? AND (? = '' OR player_id = ?)",
             device_token, owner, owner);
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
    // The listener is copied under the lock and called without it, so it may call SetListener
    // itself. One that is replaced meanwhile still gets the rest of this batch.
    std::lock_guard<std::mutex> lock(listener_mutex_);
    listener = listener_;
  }
  // Notify removes nothing from the queue: with or without a listener, the messages wait there
  // until they are taken.
  if (!listener) return;
  for (const PushMessage& message : messages) listener(message);
}

}  // namespace dustup::services::backend
