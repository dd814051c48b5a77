#pragma once

#include <vector>

#include "common/single_instance.h"

namespace dustup {

// The room-creation popup's choices and the title's presets it steps through.
class CustomRoomCreation : public SingleInstance<CustomRoomCreation> {
 public:
  enum class CurrencyType { Silver = 0, Gold = 1 };

  // Appended from the title values at start and on each presets reload.
  std::vector<int> FeesList;
  std::vector<int> RewardList;
  std::vector<int> RoundsList;

  int SelectedFees = 0;
  int SelectedReward = 0;
  int SelectedRounds = 0;
  bool SelectedCurrencyIsSilver = true;

  std::string_view ClassName() const override { return "CustomRoomCreation"; }
};

}  // namespace dustup
