#pragma once

#include <string>

#include "common/single_instance.h"

namespace dustup {

// The custom-room search: which phase it is in and the room chosen to join.
class CustomRoomsManager : public SingleInstance<CustomRoomsManager> {
 public:
  enum class CustomRoomPhase { Creating = 0, Joining = 1, None = 2 };

  CustomRoomPhase CurrentPhase = CustomRoomPhase::None;
  std::string SelectedJoiningRoomName;

  std::string_view ClassName() const override { return "CustomRoomsManager"; }
};

}  // namespace dustup
