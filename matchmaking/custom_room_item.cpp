/*
 * Fills one row of the room list and turns a press of its join button into a custom-room search.
 * FillData copies the room's values into the row and its widgets, and JoinRoom works from that
 * copy, so it checks the fee against the local inventory and looks the room up again by name. A
 * room still joinable leaves its name and the Joining phase on the rooms manager before
 * matchmaking starts.
 */
#include "matchmaking/custom_room_item.h"

#include <cstdint>

#include "common/scene_objects.h"
#include "matchmaking/custom_rooms_manager.h"
#include "matchmaking/match_making_manager.h"
#include "matchmaking/photon_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "shop/local_player_inventory.h"

namespace dustup {

namespace {

using scene_objects::SetLabel;
using scene_objects::Show;

void ShowRoomIsFull() {
  if (const UIManager* ui = UIManager::instance()) Show(ui->RoomIsFullPopup, true);
}

void RefreshList() {
  if (PhotonManager* photon = PhotonManager::instance()) photon->RefreshCustomRoomsList();
}

}  // namespace

void CustomRoomItem::FillData(const std::string& _roomName, int _fees, int _reward, int _totalHealth,
                              int _totalDamage, int _rounds, bool _isSilver, bool _isFull) {
  Name = _roomName;
  Fees = _fees;
  Reward = _reward;
  TotalHealth = _totalHealth;
  TotalDamage = _totalDamage;
  Rounds = _rounds;
  IsSilver = _isSilver;
  IsFull = _isFull;
  SetLabel(NameText, Name);
  SetLabel(FeesText, std::to_string(Fees));
  SetLabel(RewardText, std::to_string(Reward));
  SetLabel(TotalHealthText, std::to_string(TotalHealth));
  SetLabel(TotalDamageText, std::to_string(TotalDamage));
  SetLabel(RoundsText, std::to_string(Rounds));
  // The icons work as two pairs: with IsSilver true both silver ones show and both gold ones hide,
  // and false swaps them.
  Show(FeesSilverIcon, IsSilver);
  Show(RewardSilverIcon, IsSilver);
  Show(FeesGoldIcon, !IsSilver);
  Show(RewardGoldIcon, !IsSilver);
  Show(RoomFullDimmer, IsFull);
  Show(JoinButton, !IsFull);
}

// The list may be older than the lobby: the room can have filled, closed or gone since.
CustomRoomItem::Listing CustomRoomItem::FindInLobby() const {
  const platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
  if (!realtime) return Listing::Gone;
  bool joinable = false;
  for (const platform::RoomInfo& room : realtime->RoomList()) {
    if (room.Name != Name) continue;
    // Fullness is tested before openness because CheckAndLoad closes a room once two players are
    // in: 2 of 2 and closed is Full, while 1 of 2 and closed is Gone.
    if (room.PlayerCount >= room.MaxPlayers) return Listing::Full;
    if (!room.IsOpen) return Listing::Gone;
    joinable = true;
  }
  return joinable ? Listing::Joinable : Listing::Gone;
}

void CustomRoomItem::JoinRoom() {
  if (IsFull) {
    ShowRoomIsFull();
    return;
  }
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  const auto currency = IsSilver ? ShopData::CurrencyType::Cash : ShopData::CurrencyType::Gold;
  // A negative fee is refused before the cast, since -1 would become 4294967295 as an unsigned
  // number. A missing inventory is refused here too.
  if (!inventory || Fees < 0 || !inventory->CanAfford(currency, static_cast<std::uint32_t>(Fees))) {
    if (UIManager* ui = UIManager::instance()) {
      if (IsSilver) ui->DisplayNotEnoughSilverPopup();
      else ui->DisplayNotEnoughGoldPopup();
    }
    return;
  }
  CustomRoomsManager* rooms = CustomRoomsManager::instance();
  switch (FindInLobby()) {
    case Listing::Full:
      // The refresh can destroy every listed row, this one included, so nothing after it reads the
      // row's own fields.
      RefreshList();
      ShowRoomIsFull();
      return;
    case Listing::Gone:
      RefreshList();
      if (rooms) Show(rooms->RoomDoesNotExist, true);
      return;
    case Listing::Joinable: break;
  }
  if (rooms) {
    // The dispatch joins only when it finds both this name and the Joining phase, so they are set
    // before the search begins.
    rooms->SelectedJoiningRoomName = Name;
    rooms->RoomsSelectionRollOut();
    rooms->CurrentPhase = CustomRoomsManager::CustomRoomPhase::Joining;
  }
  if (MatchMakingManager* mm = MatchMakingManager::instance()) {
    mm->BeginMatchMaking(MatchMakingManager::MatchMode::CustomRoom);
  }
}

}  // namespace dustup
