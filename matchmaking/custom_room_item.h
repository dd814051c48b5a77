#pragma once

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup {

// One row of the custom room list: what the lobby shows of a room, and its join button.
class CustomRoomItem : public engine::Component {
 public:
  using Object = engine::Ref<engine::GameObject>;
  using Label = engine::Ref<engine::Text>;

  std::string Name;
  int Fees = 0, Reward = 0, Rounds = 0, TotalHealth = 0, TotalDamage = 0;
  bool IsSilver = true;
  Label NameText, FeesText, RewardText, RoundsText, TotalHealthText, TotalDamageText;
  Object FeesSilverIcon, FeesGoldIcon, RewardSilverIcon, RewardGoldIcon;
  bool IsFull = false;
  Object RoomFullDimmer, JoinButton;

  void FillData(const std::string& _roomName, int _fees, int _reward, int _totalHealth, int _totalDamage,
                int _rounds, bool _isSilver, bool _isFull);
  // The join button: the fee check, then a last look at the lobby before the search.
  void JoinRoom();

  std::string_view ClassName() const override { return "CustomRoomItem"; }

 private:
  enum class Listing { Joinable, Full, Gone };
  Listing FindInLobby() const;
};

}  // namespace dustup
