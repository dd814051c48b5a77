/*
 * Lets the player choose the fee, reward and currency of a custom room, then starts matchmaking
 * for it. InitValues picks the starting preset, and the fee buttons move from there one position
 * at a time through SelectPreset, which copies the chosen pair into SelectedFees and
 * SelectedReward and refreshes the labels. The create button works from those copies, not from the
 * lists, and goes on only if the inventory can pay the fee in the selected currency.
 */
#include "matchmaking/custom_room_creation.h"

#include <algorithm>
#include <cstdint>

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "matchmaking/custom_rooms_manager.h"
#include "matchmaking/match_making_manager.h"
#include "menu/ui_manager.h"
#include "shop/local_player_inventory.h"

namespace dustup {

namespace {

using scene_objects::SetLabel;
using scene_objects::Show;

// Without a backend the name is empty, and the room title made from it is just " Room".
std::string PlayerName() {
  const PlayFabManager* backend = PlayFabManager::instance();
  return backend ? backend->PlayerDisplayName : std::string();
}

// The last position both preset lists have.
int LastPreset(const std::vector<int>& fees, const std::vector<int>& rewards) {
  // Five fees and three rewards give 2. The cast comes before the subtraction, so an empty list
  // gives -1 instead of wrapping around as an unsigned size.
  return static_cast<int>(std::min(fees.size(), rewards.size())) - 1;
}

}  // namespace

// Fees and rewards are paired by position, so only the positions both lists have are
// presets; a title that gives none leaves a free room as the only choice.
bool CustomRoomCreation::PresetsUsable() const { return !FeesList.empty() && !RewardList.empty(); }

void CustomRoomCreation::InitValues() {
  RoomName = PlayerName();
  ActiveCurrencyType = CurrencyType::Silver;
  // This has to return before SelectPreset, which would index into an empty list.
  if (!PresetsUsable()) {
    world().log().Log("CustomRoomCreation: the title has no fee and reward presets");
    feesIndex = rewardsIndex = roundsIndex = starterIndex = 0;
    SelectedFees = SelectedReward = 0;
    ShowFeeButtons(false, false);
    ShowSelection();
    return;
  }
  const CustomRoomsManager* rooms = CustomRoomsManager::instance();
  const int last = LastPreset(FeesList, RewardList);
  // The configured start is clamped to the presets that exist: with last = 2, a start of 5 becomes
  // 2 and only the decrease buttons show, while -1 becomes 0 and only the increase buttons show.
  starterIndex = rooms ? rooms->StarterIndex : 0;
  if (starterIndex <= 0) {
    starterIndex = 0;
    ShowFeeButtons(false, last > 0);
  } else if (starterIndex >= last) {
    starterIndex = last;
    ShowFeeButtons(true, false);
  } else {
    ShowFeeButtons(true, true);
  }
  roundsIndex = starterIndex;
  SelectPreset(starterIndex);
}

void CustomRoomCreation::ShowFeeButtons(bool decrease, bool increase) {
  Show(FeesDecreaseButton, decrease);
  Show(RoundsDecreaseButton, decrease);
  Show(FeesIncreaseButton, increase);
  Show(RoundsIncreaseButton, increase);
}

// The index is not checked here, so callers must pass one from 0 to the last shared position. One
// index serves both lists, which keeps each fee with its own reward.
void CustomRoomCreation::SelectPreset(int index) {
  feesIndex = rewardsIndex = index;
  SelectedFees = FeesList[static_cast<std::size_t>(feesIndex)];
  SelectedReward = RewardList[static_cast<std::size_t>(rewardsIndex)];
  ShowSelection();
}

void CustomRoomCreation::ShowSelection() {
  SetLabel(FeesText, std::to_string(SelectedFees));
  SetLabel(RewardText, std::to_string(SelectedReward));
  SetLabel(RoundsText, std::to_string(SelectedRounds));
}

void CustomRoomCreation::IncreaseFees() {
  if (!PresetsUsable()) return;
  const int last = LastPreset(FeesList, RewardList);
  // Already at the top: the selection stays, and only the buttons are corrected. With a single
  // preset both end up hidden.
  if (feesIndex + 1 > last) {
    Show(FeesIncreaseButton, false);
    Show(FeesDecreaseButton, last > 0);
    return;
  }
  SelectPreset(feesIndex + 1);
  Show(FeesDecreaseButton, true);
  // Tested after the move, so feesIndex is the new position: going from 1 to 2 with last = 2 hides
  // the button at once.
  Show(FeesIncreaseButton, feesIndex < last);
}

void CustomRoomCreation::DecreaseFees() {
  if (!PresetsUsable()) return;
  const int last = LastPreset(FeesList, RewardList);
  // The same at the bottom: position 0 is kept, and increase is offered only if there is a second
  // preset.
  if (feesIndex - 1 < 0) {
    Show(FeesDecreaseButton, false);
    Show(FeesIncreaseButton, last > 0);
    return;
  }
  SelectPreset(feesIndex - 1);
  Show(FeesIncreaseButton, true);
  Show(FeesDecreaseButton, feesIndex > 0);
}

void CustomRoomCreation::ToggleCurrency() {
  // One flag drives the icons, the boolean and the enum, so all of them agree after a toggle.
  const bool toGold = ActiveCurrencyType == CurrencyType::Silver;
  for (const Object& icon : {CurrencyGoldIcon, FeesGoldIcon, RewardGoldIcon}) Show(icon, toGold);
  for (const Object& icon : {CurrencySilverIcon, FeesSilverIcon, RewardSilverIcon}) Show(icon, !toGold);
  SelectedCurrencyIsSilver = !toGold;
  ActiveCurrencyType = toGold ? CurrencyType::Gold : CurrencyType::Silver;
}

// A room always gets SelectedRounds: the rounds buttons are there but choose nothing.
void CustomRoomCreation::IncreaseRounds() {}
void CustomRoomCreation::DecreaseRounds() {}

void CustomRoomCreation::CreateRoomButtonPressed() {
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  TotalHealth = inventory ? inventory->GetTotalHealth() : 0;
  TotalDamage = inventory ? inventory->GetTotalDamage() : 0;
  world().log().Log("Total Health: " + std::to_string(TotalHealth) + " TotalDamage: " + std::to_string(TotalDamage));
  UIManager* ui = UIManager::instance();
  const auto currency = SelectedCurrencyIsSilver ? ShopData::CurrencyType::Cash : ShopData::CurrencyType::Gold;
  // The sign test must come before the cast, as -1 would turn into a fee of 4294967295. A missing
  // inventory counts as not being able to pay.
  const bool enough = inventory && SelectedFees >= 0 && inventory->CanAfford(currency, static_cast<std::uint32_t>(SelectedFees));
  if (!enough) {
    if (ui && SelectedCurrencyIsSilver) ui->DisplayNotEnoughSilverPopup();
    if (ui && !SelectedCurrencyIsSilver) ui->DisplayNotEnoughGoldPopup();
    return;
  }
  CustomRoomsManager* rooms = CustomRoomsManager::instance();
  if (rooms) rooms->RoomCreationRollOut();
  if (ui) SetLabel(ui->MatchSpecsText, PlayerName() + " Room");
  // The phase is set to Creating before the search begins, so code run by BeginMatchMaking already
  // finds it.
  if (rooms) rooms->CurrentPhase = CustomRoomsManager::CustomRoomPhase::Creating;
  if (MatchMakingManager* mm = MatchMakingManager::instance()) {
    mm->BeginMatchMaking(MatchMakingManager::MatchMode::CustomRoom);
  }
}

}  // namespace dustup
