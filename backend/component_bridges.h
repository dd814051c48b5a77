#pragma once

#include <string>
#include <vector>

// Hand-overs from the backend component to the room-creation popup, whose preset lists
// and InitValues land with the custom rooms: each uses the popup's own members as soon as
// the popup has them, and tells the caller when it has nothing to hand the values to.
namespace dustup::component_bridges {

template <class Popup>
bool AppendRoomPresets(Popup& popup, const std::vector<int>* fees, const std::vector<int>* rewards,
                       const std::vector<int>* rounds) {
  if constexpr (requires { popup.FeesList.push_back(1); popup.RewardList.push_back(1); popup.RoundsList.push_back(1); }) {
    if (fees) popup.FeesList.insert(popup.FeesList.end(), fees->begin(), fees->end());
    if (rewards) popup.RewardList.insert(popup.RewardList.end(), rewards->begin(), rewards->end());
    if (rounds) popup.RoundsList.insert(popup.RoundsList.end(), rounds->begin(), rounds->end());
    return true;
  } else {
    static_cast<void>(popup);
    static_cast<void>(fees);
    static_cast<void>(rewards);
    static_cast<void>(rounds);
    return false;
  }
}

template <class Popup>
void InitRoomCreationValues(Popup& popup) {
  if constexpr (requires { popup.InitValues(); }) popup.InitValues();
  else static_cast<void>(popup);
}

}  // namespace dustup::component_bridges
