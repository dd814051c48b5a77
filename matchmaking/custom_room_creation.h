#pragma once

#include "common/single_instance.h"

namespace dustup {

// The room-creation popup's choices. Its controls come with the custom rooms.
class CustomRoomCreation : public SingleInstance<CustomRoomCreation> {
 public:
  enum class CurrencyType { Silver = 0, Gold = 1 };

  int SelectedFees = 0;
  int SelectedReward = 0;
  int SelectedRounds = 0;
  bool SelectedCurrencyIsSilver = true;

  std::string_view ClassName() const override { return "CustomRoomCreation"; }
};

}  // namespace dustup
