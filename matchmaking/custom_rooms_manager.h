#pragma once

#include <string>
#include <vector>

#include "common/single_instance.h"
#include "platform/engine/game_object.h"
#include "platform/realtime/realtime_types.h"

namespace dustup {

// The custom-room screens of one menu scene: the room list with its rows, and the state
// of a custom-room search (which phase it is in, the room chosen to join).
class CustomRoomsManager : public SingleInstance<CustomRoomsManager> {
 public:
  enum class CustomRoomPhase { Creating = 0, Joining = 1, None = 2 };
  using Object = engine::Ref<engine::GameObject>;

  // The parsed form of a presets title value.
  struct Presets {
    std::vector<int> presets;
  };

  Object RoomTemplate;
  std::vector<Object> ActiveRooms;
  CustomRoomPhase CurrentPhase = CustomRoomPhase::None;
  std::string SelectedJoiningRoomName;
  Object NoRoomsAvailable;
  Object FooterCreateRoomButton;
  int StarterIndex = 0;

  // The menu's panels and popups of the rooms and of an incoming challenge, which this
  // screen and the challenge scan show and roll away.
  Object MainLobbySelection, RoomsSelection, RoomCreation, RoomsSelectionLoading, RoomDoesNotExist,
      CustomChallengeSidePopup;

  // Adds one row for a lobby entry, under the template's parent.
  void CreateRoomInstance(const platform::RoomInfo& _roomInfo);
  void ClearActiveRoomsList();

  // The panels' slide-outs ("RollOut" on their animators).
  void RoomsSelectionRollOut();
  void RoomCreationRollOut();

  std::string_view ClassName() const override { return "CustomRoomsManager"; }
};

}  // namespace dustup
