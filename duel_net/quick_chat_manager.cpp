/*
 * Shows an emoji in a bubble and, unless the opponent is the computer, sends its index to the
 * other phone. SendEmoji sends only what it could show locally, and OnRemoteCall checks an
 * arriving index before RecieveEmoji shows it over the opponent. Only the index travels, so both
 * phones need Emojis in the same order.
 */
#include "duel_net/quick_chat_manager.h"

#include "duel/ai_manager.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"

namespace dustup {

bool QuickChatManager::Show(int index, const engine::Ref<engine::Image>& holder) {
  if (index < 0 || static_cast<std::size_t>(index) >= Emojis.size() || !Emojis[static_cast<std::size_t>(index)]) {
    world().log().Log("QuickChatManager: no emoji " + std::to_string(index));
    return false;
  }
  if (!holder) return false;
  holder->sprite = Emojis[static_cast<std::size_t>(index)]->sprite;
  holder->gameObject().SetActive(true);
  return true;
}

void QuickChatManager::SendEmoji(int _emojiIndex) {
  if (!Show(_emojiIndex, EmojiHolderMe)) return;
  const AIManager* ai = AIManager::instance();
  if (ai && ai->AIIsActive) return;
  if (auto* realtime = world().Service<platform::RealtimeClient>()) {
    realtime->RPC(network_views::kQuickChat, "RecieveEmoji", nlohmann::json::array({_emojiIndex}),
                  platform::RpcTarget::Others);
  }
}

void QuickChatManager::RecieveEmoji(int _emojiIndex) { Show(_emojiIndex, EmojiHolderOpponent); }

void QuickChatManager::OnRemoteCall(const platform::RemoteCall& call, const platform::MessageInfo&) {
  if (call.ViewId != network_views::kQuickChat || call.Method != "RecieveEmoji") return;
  if (!call.Args.is_array() || call.Args.size() != 1 || !call.Args[0].is_number_integer()) {
    world().log().Log("RecieveEmoji: malformed emoji number; ignored");
    return;
  }
  const auto index = call.Args[0].get<long long>();
  // Checked before narrowing, which could turn 4294967296 into the valid index 0; -1 makes Show
  // log and refuse it.
  RecieveEmoji(index < 0 || index > 1000000 ? -1 : static_cast<int>(index));
}

}  // namespace dustup
