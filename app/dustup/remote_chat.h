#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/chat/enet_chat_client.h"

namespace dustup::app {

// Network chat clients that say, once and in words a player reads, when the public chat
// cannot be reached, refuses the phone or drops: the game plays on without the chat, so
// this is a notice rather than a reason to stop. Everything else passes through to the
// game's chat component unchanged.
class RemoteChatClientFactory final : public platform::ChatClientFactory {
 public:
  using Notice = std::function<void(const std::string& line)>;

  RemoteChatClientFactory(platform::EnetChatOptions options, Notice notice)
      : options_(std::move(options)), notice_(std::move(notice)) {}
  std::unique_ptr<platform::ChatClient> Create(platform::ChatListener& listener) override;

 private:
  platform::EnetChatOptions options_;
  Notice notice_;
};

}  // namespace dustup::app
