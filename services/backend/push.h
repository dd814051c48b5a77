#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

class Store;

using PushListener = std::function<void(const PushMessage&)>;

// The devices registered for push messages and the messages sent to them. Every message
// is kept per device until that device's push channel takes it (the newest ones, up to a
// bound), and the listener (the push service, when one runs in this process) hears of it
// as soon as it is committed. A device token belongs to the account that registered it
// first until that account gives it up, so nobody can turn another player's phone to
// their own account's pushes; and pushes are bounded per sender and per receiver in a
// time window, so no one can flood a phone.
class Push {
 public:
  explicit Push(Store& store);

  Result<std::vector<PushMessage>> Register(const std::string& player_id,
                                            const PushRegistration& registration, TimePoint now);
  // The owner gives a token up: the device and the messages waiting for it are forgotten.
  Result<Done> Release(const std::string& player_id, const std::string& device_token);
  // Hands over and forgets the messages waiting for one device.
  Result<std::vector<PushMessage>> Take(const std::string& device_token);
  // Only what was sent to `player_id` on that device: a phone asking over the network
  // takes its own messages and leaves anyone else's where they are.
  Result<std::vector<PushMessage>> TakeFor(const std::string& player_id, const std::string& device_token);

  void SetListener(PushListener listener);
  // After the transaction that delivered the messages has committed.
  void Notify(const std::vector<PushMessage>& messages);

  // Inside a transaction the caller holds. Why a push from the sender to the receiver
  // would be refused now (code Ok when it would not).
  Error Admit(const std::string& sender_id, const std::string& receiver_id, TimePoint now);
  // One message per device of the receiver; none when Admit refuses.
  std::vector<PushMessage> Deliver(const std::string& sender_id, const std::string& receiver_id,
                                   const std::string& subject, const std::string& body,
                                   TimePoint now);

 private:
  Result<std::vector<PushMessage>> TakeWhere(const std::string& device_token,
                                             const std::optional<std::string>& player_id);
  PushMessage Queue(const std::string& device_token, const std::string& receiver_id,
                    const std::string& sender_id, const std::string& subject,
                    const std::string& body, TimePoint now);
  int CountSince(const char* column, const std::string& player_id, TimePoint since);
  int CountToReceiver(const std::string& receiver_id, TimePoint since, bool from_friends);
  void RecordSend(const std::string& sender_id, const std::string& receiver_id, TimePoint now);
  void KeepNewest(const std::string& device_token);
  void KeepNewestDevices(const std::string& player_id);
  void Forget(const std::string& device_token);

  Store& store_;
  std::mutex listener_mutex_;
  PushListener listener_;
};

}  // namespace dustup::services::backend
