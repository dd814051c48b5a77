#pragma once

#include <string>
#include <vector>

#include "common/single_instance.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup {

// The room-creation popup: the title's fee and reward presets stepped in pairs, the
// currency toggle, and the create button that starts a custom-room search.
class CustomRoomCreation : public SingleInstance<CustomRoomCreation> {
 public:
  enum class CurrencyType { Silver = 0, Gold = 1 };
  using Object = engine::Ref<engine::GameObject>;
  using Label = engine::Ref<engine::Text>;

  Object CurrencySilverIcon, CurrencyGoldIcon, FeesSilverIcon, FeesGoldIcon, RewardSilverIcon, RewardGoldIcon;
  Object RoundsIncreaseButton, RoundsDecreaseButton, FeesIncreaseButton, FeesDecreaseButton;
  CurrencyType ActiveCurrencyType = CurrencyType::Silver;
  // Appended from the title values at start and on each presets reload.
  std::vector<int> FeesList;
  std::vector<int> RewardList;
  std::vector<int> RoundsList;
  Label RoundsText, FeesText, RewardText;
  std::string RoomName;
  int SelectedRounds = 0;
  int SelectedFees = 0;
  int SelectedReward = 0;
  bool SelectedCurrencyIsSilver = true;
  int TotalHealth = 0;
  int TotalDamage = 0;

  // Back to the manager's starting preset, in silver, named after the player.
  void InitValues();
  void ToggleCurrency();
  void IncreaseFees();
  void DecreaseFees();
  void IncreaseRounds();
  void DecreaseRounds();
  void CreateRoomButtonPressed();

  int FeesIndex() const { return feesIndex; }

  std::string_view ClassName() const override { return "CustomRoomCreation"; }

 private:
  bool PresetsUsable() const;
  void ShowFeeButtons(bool decrease, bool increase);
  void SelectPreset(int index);
  void ShowSelection();

  int feesIndex = 0, rewardsIndex = 0, roundsIndex = 0, starterIndex = 0;
};

}  // namespace dustup
