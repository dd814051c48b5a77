#include "duel_net/participants_data.h"


#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "duel/training_manager.h"
#include "duel_net/disable_rigidbodies.h"
#include "matchmaking/custom_room_creation.h"
#include "matchmaking/custom_rooms_manager.h"
#include "matchmaking/match_making_manager.h"
#include "matchmaking/room_property_values.h"
#include "menu/ui_manager.h"
#include "platform/realtime/realtime_client.h"
#include "progression/missions_manager.h"
#include "shop/character_parts_manager.h"
#include "shop/shop_manager.h"

namespace dustup {

namespace {

using Mode = MatchMakingManager::MatchMode;
using scene_objects::SetLabel;
using scene_objects::Show;
using Currency = ShopData::CurrencyType;

// The lookups the attributes need, done before anything is changed.
struct OpponentItems {
  item_records::CharacterRef character;
  item_records::GunRef gun;
  ShopData::Outfit outfit;
};

}  // namespace

std::string ParticipantsData::FastestKillText(float seconds) {
  if (seconds <= 0.0f) return "--";
  return scene_objects::Decimal(seconds) + "s";
}

void ParticipantsData::FillOtherPlayerData(
    const std::string& _playfabID, const std::string& _displayName, const std::string& _characterID,
    const std::string& _gunID, int _kills, int _deaths, float _fastestKill, int _silverCount,
    int _goldCount, const std::string& _hatID, const std::string& _headID, const std::string& _shirtID,
    const std::string& _pantsID, const std::string& _bootsID, int _totalHealth, int _totalDamage,
    const std::string& _gender) {
  // The friendly match countdown is stopped before the lookups, so it ends even when the opponent
  // is then refused.
  if (auto* mm = MatchMakingManager::instance()) {
    mm->BeginFriendlyMatchTimeout = false;
    mm->FriendlyMatchTimer = 0.0f;
  }
  FillOpponentRecord(_playfabID, _displayName, _characterID, _gunID, _kills, _deaths, _fastestKill,
                     _silverCount, _goldCount, _hatID, _headID, _shirtID, _pantsID, _bootsID,
                     _totalHealth, _totalDamage, _gender);
  if (!missing_items_.empty()) {
    // A duel against half an opponent would show a body without clothes or a gun that
    // does no damage; the search waits on the versus screen instead, as it does for a
    // bad fee currency.
    std::string list;
    for (const auto& id : missing_items_) list += (list.empty() ? "" : ", ") + id;
    world().log().Log("FillOtherPlayerData: unknown item ids: " + list);
    return;
  }
  world().log().Log("FillOtherPlayerData()");
  CreateOpponentCharacter();
  AttachGunToOpponentCharacter();
  WriteOpponentVersusData();
  ToggleOpponentLoading(false);
  TakeEntryFee();
}

void ParticipantsData::FillOpponentRecord(
    const std::string& _playfabID, const std::string& _displayName, const std::string& _characterID,
    const std::string& _gunID, int _kills, int _deaths, float _fastestKill, int _silverCount,
    int _goldCount, const std::string& _hatID, const std::string& _headID, const std::string& _shirtID,
    const std::string& _pantsID, const std::string& _bootsID, int _totalHealth, int _totalDamage,
    const std::string& _gender) {
  // Lookups go into a local first, and OpponentPlayer is written only after every required one has
  // succeeded, so a refused call cannot leave a mix of two opponents.
  const ShopManager* shop = ShopManager::instance();
  const ShopData* catalog = ShopData::instance();
  OpponentItems items;
  if (shop) {
    items.character = shop->GetCharacterWithItemID(_characterID);
    items.gun = shop->GetGunWithItemID(_gunID);
  }
  if (catalog) items.outfit = catalog->GetOutfitWithIDs(_hatID, _headID, _shirtID, _pantsID, _bootsID);
  // Holds the result of the latest call only; FillOtherPlayerData reads it straight afterwards to
  // decide whether to go on.
  missing_items_.clear();
  auto need = [this](bool found, const std::string& id) {
    // Quoted so that an empty id still shows up in the log.
    if (!found) missing_items_.push_back("\"" + id + "\"");
  };
  need(items.gun != nullptr, _gunID);
  need(items.outfit.Hat != nullptr, _hatID);
  need(items.outfit.Head != nullptr, _headID);
  need(items.outfit.Shirt != nullptr, _shirtID);
  need(items.outfit.Pants != nullptr, _pantsID);
  need(items.outfit.Boots != nullptr, _bootsID);
  if (!missing_items_.empty()) return;  // the previous opponent stays whole

  Participant& p = OpponentPlayer;
  p.name = _displayName;
  p.playfabID = _playfabID;
  p.kills = _kills;
  p.deaths = _deaths;
  p.fastestKill = _fastestKill;
  p.silverCount = _silverCount;
  p.goldCount = _goldCount;
  p.selectedCharacter = items.character;
  p.selectedGun = items.gun;
  p.Hat = items.outfit.Hat;
  p.Head = items.outfit.Head;
  p.Shirt = items.outfit.Shirt;
  p.Pants = items.outfit.Pants;
  p.Boots = items.outfit.Boots;
  p.TotalHealth = _totalHealth;
  p.TotalDamage = _totalDamage;
  p.Gender = _gender;
}

// Only the exact text "Female" picks the female model; any other value, an empty one included,
// gives the male one. Without a position marker the model stands at the origin, unrotated.
void ParticipantsData::CreateOpponentCharacter() {
  const std::string path =
      OpponentPlayer.Gender == "Female" ? "characters/FemaleCharacter" : "characters/MaleCharacter";
  engine::Vector3 position{0.0f};
  engine::Quaternion rotation = engine::math::Identity();
  if (OpponentCharacterPos) {
    position = OpponentCharacterPos->transform().Position();
    rotation = OpponentCharacterPos->transform().Rotation();
  }
  engine::GameObject* character = world().Instantiate(path, position, rotation);
  // A failed spawn leaves an empty reference, which AttachGunToOpponentCharacter tests before
  // looking for the rig.
  OpponentCharacterPrefab = character ? character->ref() : engine::Ref<engine::GameObject>();
  // Hat can be dereferenced without a test because FillOpponentRecord refuses an opponent whose
  // hat was not found.
  world().log().Log(OpponentPlayer.Hat->itemID);
  if (character) CharacterPartsManager::DressFighter(*character, OpponentPlayer);
}

void ParticipantsData::AttachGunToOpponentCharacter() {
  world().log().Log("AttachGunToOpponentCharacter");
  const auto& gun = OpponentPlayer.selectedGun;
  if (!gun || !gun->GunPrefab) return;
  DisableRigidbodies* rig = OpponentCharacterPrefab ? OpponentCharacterPrefab->GetComponentInChildren<DisableRigidbodies>(true) : nullptr;
  if (!rig || !rig->WeaponHolster || !rig->WeaponHand) return;
  // Old copies go only once the new gun and both points are known to exist, and before the two
  // references are overwritten, since nothing else here could reach them afterwards.
  if (tempHolster) world().Destroy(*tempHolster);
  if (tempHand) world().Destroy(*tempHand);
  // The copy takes the point's position and rotation but is parented beside it, under the point's
  // own parent, so it moves with the same part of the body.
  auto copyAt = [&](engine::GameObject& point) -> engine::Ref<engine::GameObject> {
    engine::GameObject* copy = world().Instantiate(gun->GunPrefab, point.transform().Position(),
                                                   point.transform().Rotation(),
                                                   point.transform().Parent());
    return copy ? copy->ref() : engine::Ref<engine::GameObject>();
  };
  tempHolster = copyAt(*rig->WeaponHolster);
  tempHand = copyAt(*rig->WeaponHand);
  // The opponent starts with the gun in hand; the holster copy exists but stays hidden.
  Show(tempHolster, false);
  Show(tempHand, true);
}

void ParticipantsData::WriteOpponentVersusData() {
  UIManager* ui = UIManager::instance();
  if (!ui) return;
  const Participant& p = OpponentPlayer;
  // An empty name leaves the label's earlier text in place.
  if (!p.name.empty()) SetLabel(ui->OpponentNameText, world().Shape(p.name));
  SetLabel(ui->OpponentKillsText, std::to_string(p.kills));
  SetLabel(ui->OpponentDeathsText, std::to_string(p.deaths));
  SetLabel(ui->OpponentHealthText, std::to_string(p.TotalHealth));
  SetLabel(ui->OpponentDamageText, std::to_string(p.TotalDamage));
  SetLabel(ui->OpponentSilverCountText, std::to_string(p.silverCount));
  SetLabel(ui->OpponentGoldCountText, std::to_string(p.goldCount));
  SetLabel(ui->OpponentFastestKillText, FastestKillText(p.fastestKill));
}

// Decides both what is paid and how the duel scene gets loaded. The tutorial is tested first, so
// it costs nothing whatever match mode is set; without a matchmaking manager nothing is charged or
// scheduled.
void ParticipantsData::TakeEntryFee() {
  const TrainingManager* training = TrainingManager::instance();
  if (training && training->IsTrainingActive) {
    Invoke("DelayedSceneLoad", 2.0f);
    return;
  }
  const MatchMakingManager* mm = MatchMakingManager::instance();
  if (!mm) return;
  // A fee of 50 in "gd" becomes DeductFees(50, Gold). Any other code charges nothing and schedules
  // nothing, so the versus screen stays up.
  auto publicFee = [this](int fee, const std::string& currency) {
    if (currency == "ch") {
      DeductFees(fee, Currency::Cash);
    } else if (currency == "gd") {
      DeductFees(fee, Currency::Gold);
    }
  };
  switch (mm->CurrentMatchMode) {
    case Mode::Rockey: publicFee(mm->RockeyFees, mm->RockeyFeesCurrency); break;
    case Mode::Pro: publicFee(mm->ProFees, mm->ProFeesCurrency); break;
    case Mode::Newbie: publicFee(mm->NewbieFees, mm->NewbieFeesCurrency); break;
    case Mode::CustomRoom: TakeCustomRoomFee(); break;
    case Mode::None: Invoke("DelayedSceneLoad", 2.0f); break;
  }
}

// The joiner pays what the room's properties say and the creator what was chosen in the popup; in
// any other phase, or with no rooms manager, nothing is taken.
void ParticipantsData::TakeCustomRoomFee() {
  const CustomRoomsManager* rooms = CustomRoomsManager::instance();
  const auto phase = rooms ? rooms->CurrentPhase : CustomRoomsManager::CustomRoomPhase::None;
  if (phase == CustomRoomsManager::CustomRoomPhase::Joining) {
    world().log().Log("Joining - deduct");
    if (MissionsManager* missions = MissionsManager::instance()) missions->MissionTrigger(MissionsManager::MissionCatType::JoinRoom, -1);
    const platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
    if (!realtime || !realtime->InRoom()) return;
    const auto& props = realtime->RoomCustomProperties();
    // A bad value is read as the default, so the confirmation that loads the duel still
    // comes (returning early left the joiner waiting for ever).
    const auto fee = room_values::ReadNumber(props, "f", room_values::kAmount, 0);
    if (fee.malformed) world().log().Log(room_values::RefusedLine("f", props));
    const auto silver = room_values::ReadSilver(props);
    if (silver.malformed) world().log().Log(room_values::RefusedLine("s", props));
    // Called even for a fee of 0, because the confirmation is what loads the scene. Silver means
    // Cash here: a fee of 200 with silver false is taken as 200 Gold.
    DeductFees(fee.value, silver.value ? Currency::Cash : Currency::Gold);
  } else if (phase == CustomRoomsManager::CustomRoomPhase::Creating) {
    if (MissionsManager* missions = MissionsManager::instance()) missions->MissionTrigger(MissionsManager::MissionCatType::CreateRoom, -1);
    const CustomRoomCreation* popup = CustomRoomCreation::instance();
    if (!popup) return;
    DeductFees(popup->SelectedFees, popup->SelectedCurrencyIsSilver ? Currency::Cash : Currency::Gold);
  }
}

void ParticipantsData::DeductFees(int _amount, ShopData::CurrencyType _type) {
  // The backend takes the fee; its confirmation loads the game scene.
  if (auto* backend = PlayFabManager::instance()) backend->SubtractCurrency(_amount, _type, true);
}

void ParticipantsData::DelayedSceneLoad() {
  if (auto* mm = MatchMakingManager::instance()) mm->LoadScene();
}

// The loading objects and the attributes box are switched in opposition: false hides the first and
// shows the second.
void ParticipantsData::ToggleOpponentLoading(bool _toggle) {
  for (const auto& loading : Loadings) Show(loading, _toggle);
  Show(OpponentAttsBox, !_toggle);
}

// Reads LocalPlayer as it stands, so that record must be filled before the call.
void ParticipantsData::UpdateLocalPlayerVSData() {
  UIManager* ui = UIManager::instance();
  if (!ui) return;
  const Participant& p = LocalPlayer;
  if (!p.name.empty()) SetLabel(ui->LocalNameText, world().Shape(p.name));
  SetLabel(ui->LocalKillsText, std::to_string(p.kills));
  SetLabel(ui->LocalDeathsText, std::to_string(p.deaths));
  SetLabel(ui->LocalHealthText, std::to_string(p.TotalHealth));
  SetLabel(ui->LocalDamageText, std::to_string(p.TotalDamage));
  SetLabel(ui->LocalSilverCountText, std::to_string(p.silverCount));
  SetLabel(ui->LocalGoldCountText, std::to_string(p.goldCount));
  SetLabel(ui->LocalFastestKillText, FastestKillText(p.fastestKill));
}

void ParticipantsData::ResetMissionsStats() {
  // 1e8 seconds is over three years, so the starting value lies above any real kill time.
  MissionsFastestKill = 1e8f;
  MissionsHeadshots = 0;
  MissionsKills = false;
  MissionsFriendlyKills = false;
  MissionsFriendlyMatch = false;
}

}  // namespace dustup
