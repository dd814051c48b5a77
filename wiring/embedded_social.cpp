/*
 * Sets up one push hub and one chat hub over a backend core, then equips Worlds with clients that
 * share those hubs, each push client taking a token derived from its World's device id.
 */
#include "wiring/embedded_social.h"

#include "platform/engine/world.h"
#include "services/chat/backend_chat_directory.h"
#include "wiring/in_process_chat_client.h"
#include "wiring/in_process_chat_hub.h"
#include "wiring/in_process_push_client.h"
#include "wiring/push_token.h"

namespace dustup::wiring {

EmbeddedSocial::EmbeddedSocial(services::backend::BackendCore& core,
                               std::function<void(const std::string&)> chat_log) {
  push_ = InProcessPushHub::Attach(core);
  services::chat::ChatOptions options = services::chat::DefaultChatOptions();
  // A missing logger becomes one that does nothing, so the chat hub is given a callable either
  // way.
  options.log = chat_log ? std::move(chat_log) : [](const std::string&) {};
  chat_ = InProcessChatHub::Create(std::move(options), services::chat::ChatDirectoryFor(core));
}

EmbeddedSocial::~EmbeddedSocial() = default;

void EmbeddedSocial::Equip(engine::World& world) const {
  world.SetService<platform::ChatClientFactory>(std::make_shared<InProcessChatClientFactory>(chat_));
  world.SetService<platform::PushClient>(
      std::make_shared<InProcessPushClient>(push_, world.inbox(), PushTokenFor(world.options().deviceId)));
}

}  // namespace dustup::wiring
