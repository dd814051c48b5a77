#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

class Store;

using PushListener = std::function<void(const PushMessage&)>;

// The devices registered for push messages and the messages sent to them. Every message
// is kept per device until that device's push channel takes it, and the listener (the
// push service, when one runs in this process) hears of it as soon as it is committed.
class Push {
 public:
  explicit Push(Store& store);

  Result<std::vector<PushMessage>> Register(const std::string& player_id,
                                            const PushRegistration& registration, TimePoint now);
  // Hands over and forgets the messages waiting for one device.
  Result<std::vector<PushMessage>> Take(const std::string& device_token);

  void SetListener(PushListener listener);
  // After the transaction that delivered the messages has committed.
  void Notify(const std::vector<PushMessage>& messages);

  // Inside a transaction the caller holds: one message per device of the receiver.
  std::vector<PushMessage> Deliver(const std::string& sender_id, const std::string& receiver_id,
                                   const std::string& subject, const std::string& body,
                                   TimePoint now);

 private:
  PushMessage Queue(const std::string& device_token, const std::string& receiver_id,
                    const std::string& sender_id, const std::string& subject,
                    const std::string& body, TimePoint now);

  Store& store_;
  std::mutex listener_mutex_;
  PushListener listener_;
};

}  // namespace dustup::services::backend
