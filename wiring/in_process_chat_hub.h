#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "services/chat/chat_options.h"

namespace dustup::services::chat {
class ChatCore;
}

namespace dustup::wiring {

class InProcessChatClient;

// One chat core in this process and the clients connected to it, by connection id.
class InProcessChatHub : public std::enable_shared_from_this<InProcessChatHub> {
 public:
  // `clock` gives the seconds the core's rate bounds are measured in; none: a steady clock.
  static std::shared_ptr<InProcessChatHub> Create(services::chat::ChatOptions options,
                                                  services::chat::ChatDirectory directory,
                                                  std::function<double()> clock = {});
  ~InProcessChatHub();

  services::chat::ChatCore& core() { return *core_; }
  double Now() const;

 private:
  friend class InProcessChatClient;
  InProcessChatHub() = default;
  std::uint64_t Attach(InProcessChatClient& client);
  void Detach(std::uint64_t id);
  void Deliver(std::uint64_t id, std::string packet);
  void Close(std::uint64_t id);

  std::unique_ptr<services::chat::ChatCore> core_;
  std::function<double()> clock_;
  std::mutex mutex_;
  std::map<std::uint64_t, InProcessChatClient*> clients_;
  std::uint64_t next_id_ = 1;
};

}  // namespace dustup::wiring
