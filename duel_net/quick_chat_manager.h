#pragma once

#include <vector>

#include "common/realtime_subscription.h"
#include "common/single_instance.h"
#include "platform/engine/ui.h"
#include "platform/realtime/realtime_listener.h"

namespace dustup {

// Emoji reactions during a duel: a bubble over the local player, and the same emoji
// over the opponent on the other phone. Lives in the game scene.
class QuickChatManager : public SingleInstance<QuickChatManager>, public platform::RealtimeListener {
 public:
  std::vector<engine::Ref<engine::Image>> Emojis;
  engine::Ref<engine::Image> EmojiHolderMe;
  engine::Ref<engine::Image> EmojiHolderOpponent;
  engine::Ref<engine::GameObject> QuickChatParentButton;

  void SendEmoji(int _emojiIndex);
  void RecieveEmoji(int _emojiIndex);

  void OnRemoteCall(const platform::RemoteCall& call, const platform::MessageInfo& info) override;

  std::string_view ClassName() const override { return "QuickChatManager"; }

 protected:
  void AwakeInstance() override { subscription_.Start(world(), *this); }
  void OnDestroyInstance() override { subscription_.Stop(); }

 private:
  // Shows emoji `index` in `holder`; false when there is no such emoji.
  bool Show(int index, const engine::Ref<engine::Image>& holder);
  RealtimeSubscription subscription_;
};

}  // namespace dustup
