#pragma once

#include <functional>
#include <memory>
#include <string>

namespace dustup::engine {
class World;
}
namespace dustup::services::backend {
class BackendCore;
}

namespace dustup::wiring {

class InProcessChatHub;
class InProcessPushHub;

// The public chat and the push channel of an embedded backend, shared by every phone this
// process plays on that backend: two such phones chat with each other and push to each
// other, as two phones on one dustup-server do. Make one per backend core (the core has
// one push listener) and keep it while the phones live.
class EmbeddedSocial {
 public:
  // `chat_log` hears the chat service's own lines; none: they are dropped.
  explicit EmbeddedSocial(services::backend::BackendCore& core,
                          std::function<void(const std::string&)> chat_log = {});
  ~EmbeddedSocial();
  EmbeddedSocial(const EmbeddedSocial&) = delete;
  EmbeddedSocial& operator=(const EmbeddedSocial&) = delete;

  // Gives the phone a chat client factory and a push client whose token follows its
  // device id.
  void Equip(engine::World& world) const;

 private:
  std::shared_ptr<InProcessPushHub> push_;
  std::shared_ptr<InProcessChatHub> chat_;
};

}  // namespace dustup::wiring
