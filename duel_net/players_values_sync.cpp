#include "duel_net/players_values_sync.h"

#include "common/scene_objects.h"

#include "backend/play_fab_manager.h"
#include "duel/ai_manager.h"
#include "duel/camera_rig.h"
#include "duel/game_transition_manager.h"
#include "duel/network_game_manager.h"
#include "duel_net/disable_rigidbodies.h"
#include "duel_net/participants_data.h"
#include "platform/engine/collider.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "shop/character_parts_manager.h"
#include "shop/shop_manager.h"

namespace dustup {

// The side is stored before the animator is looked at, so it is kept even without one and
// RebuildCharacter can replay it on a new animator. Flipping swaps only the animation: with
// IsStrafingFlipped set, Left gives StrafLeft false and StrafRight true, while None clears both
// either way.
void PlayersValuesSync::CharacterStrafing(Starfing _strafing) {
  CurrentStrafing = _strafing;
  if (!OpponentAnimator) return;
  const bool left = _strafing == Starfing::Left;
  const bool right = _strafing == Starfing::Right;
  OpponentAnimator->SetBool("StrafLeft", IsStrafingFlipped ? right : left);
  OpponentAnimator->SetBool("StrafRight", IsStrafingFlipped ? left : right);
}

namespace {

using scene_objects::Show;

constexpr float kGunFlipForce = 200.0f;
constexpr float kGunFlipRadius = 100.0f;

// A copy of the gun's model where `slot` is, under the same parent; the old object goes.
void ReplaceWithGun(engine::Ref<engine::GameObject>& slot, const item_records::GunRef& gun) {
  // With no slot, no gun record or no model in the record, the object already in the slot stays.
  if (!slot || !gun || !gun->GunPrefab) return;
  engine::GameObject& old = *slot;
  engine::GameObject* copy = old.world().Instantiate(gun->GunPrefab, old.transform().Position(),
                                                     old.transform().Rotation(), old.transform().Parent());
  // The old object is destroyed only once the copy exists, so a failed instantiation leaves the
  // slot as it was.
  if (!copy) return;
  old.world().Destroy(old);
  slot = copy->ref();
}

}  // namespace

// Ownership cannot tell the avatars apart in a computer match, where both belong to this phone, so
// IsAI decides there and IsMine only otherwise.
bool PlayersValuesSync::IsLocalFightersAvatar() const {
  const AIManager* ai = AIManager::instance();
  return ai && ai->AIIsActive ? !IsAI : IsMine();
}

void PlayersValuesSync::DressOpponent() {
  const ParticipantsData* participants = ParticipantsData::instance();
  if (OpponentPlayer && participants) CharacterPartsManager::DressFighter(*OpponentPlayer, participants->OpponentPlayer);
}

// Each call replaces the guns again, since the slots then point at the previous copies. It ends
// with the holstered gun shown and the drawn one hidden.
void PlayersValuesSync::WeaponAttachment() {
  ParticipantsData* participants = ParticipantsData::instance();
  if (!participants) return;
  if (IsLocalFightersAvatar()) {
    // Must come before the replacements, which read the selectedGun this may fill in.
    UseDefaultGunIfNone();
    ReplaceWithGun(LocalWeaponHolster, participants->LocalPlayer.selectedGun);
    ReplaceWithGun(FPSWeapon, participants->LocalPlayer.selectedGun);
    // Visibility is set after the swap because the slot now refers to the new copy; set earlier,
    // it would go to the object being destroyed.
    if (FPSWeapon) FPSWeapon->SetActive(false);
    if (LocalWeaponHolster) LocalWeaponHolster->SetActive(true);
  } else {
    ReplaceWithGun(OpponentWeaponHolster, participants->OpponentPlayer.selectedGun);
    ReplaceWithGun(OpponentWeaponHand, participants->OpponentPlayer.selectedGun);
    if (OpponentWeaponHand) OpponentWeaponHand->SetActive(false);
    if (OpponentWeaponHolster) OpponentWeaponHolster->SetActive(true);
  }
}

void PlayersValuesSync::UseDefaultGunIfNone() {
  const AIManager* ai = AIManager::instance();
  ParticipantsData* participants = ParticipantsData::instance();
  if (!ai || !ai->AIIsActive || !participants) return;
  // A reference into the shared participants record, so the assignment at the end changes the
  // selected gun for later readers too, not just for this avatar.
  item_records::GunRef& gun = participants->LocalPlayer.selectedGun;
  // A record with an empty itemID counts as no gun.
  if (gun && !gun->itemID.empty()) return;
  const PlayFabManager* backend = PlayFabManager::instance();
  const ShopManager* shop = ShopManager::instance();
  if (backend && shop) gun = shop->GetGunWithItemID(backend->DefaultGunItemID);
}

void PlayersValuesSync::Update() {
  const NetworkGameManager* referee = NetworkGameManager::instance();
  // A finished match clears the side and both animator flags on each frame, so strafing set after
  // the end does not last.
  if (referee && referee->GameIsFinished) {
    CharacterStrafing(Starfing::None);
    return;
  }
  if (CurrentStrafing == Starfing::None || !OpponentPlayer) return;
  // Scaled by the frame time, so speed does not depend on the frame rate: at StrafSpeed 1 a frame
  // of 0.02 seconds moves the body 0.02 units.
  const float step = world().DeltaTime() * StrafSpeed;
  engine::Transform& body = OpponentPlayer->transform();
  // The avatar's right, applied in the character's own axes.
  const engine::Vector3 local = transform().Right() * (CurrentStrafing == Starfing::Left ? step : -step);
  body.SetPosition(body.Position() + body.Rotation() * local);
  // Moving Left runs towards StrafingRightEndPoint and moving Right towards StrafingLeftEndPoint.
  // The pairing matters: after a turn the distance is measured to the far point, so the body does
  // not turn again at the one it has just reached. Without an end point it keeps going.
  const Object& end = CurrentStrafing == Starfing::Left ? StrafingRightEndPoint : StrafingLeftEndPoint;
  if (end && glm::distance(body.Position(), end->transform().Position()) <= 1.0f) {
    CharacterStrafing(CurrentStrafing == Starfing::Left ? Starfing::Right : Starfing::Left);
  }
}

// ----- Set-up -----

void PlayersValuesSync::Start() {
  // The pose is relative to the gun's parent. ReplaceWithGun puts its copy at the same place under
  // the same parent, so GunFlipReset can use these values for a replaced gun too.
  if (FPSWeapon) {
    FPSGunRefPos = FPSWeapon->transform().LocalPosition();
    FPSGunRefRot = FPSWeapon->transform().LocalRotation();
  }
  ShowLanguageCaption();
  InitThis();
}

void PlayersValuesSync::ShowLanguageCaption() {
  if (!EnglishText || !ArabicText) return;
  const bool arabic = world().IsArabic();
  ArabicText->SetActive(arabic);
  EnglishText->SetActive(!arabic);
}

void PlayersValuesSync::MoveTo(const Object& place) {
  if (!place) return;
  transform().SetPosition(place->transform().Position());
  transform().SetRotation(place->transform().Rotation());
}

void PlayersValuesSync::InitThis() {
  // The body's starting pose is stored here before Update can strafe it away; RebuildCharacter
  // reads it back to stand the next body there.
  if (RagdollTransformReference && OpponentPlayer) {
    RagdollTransformReference->transform().SetPosition(OpponentPlayer->transform().Position());
    RagdollTransformReference->transform().SetRotation(OpponentPlayer->transform().Rotation());
  }
  const AIManager* ai = AIManager::instance();
  if (ai && ai->AIIsActive) {
    InitComputerMatch();
  } else {
    InitTwoPhoneMatch();
  }
}

void PlayersValuesSync::InitComputerMatch() {
  const GameTransitionManager* transition = GameTransitionManager::instance();
  if (IsAI) {
    Show(LocalPlayer, false);
    Show(OpponentPlayer, true);
    DressOpponent();
    WeaponAttachment();
    world().log().Log("This is Opponent: " + gameObject().name());
    if (transition) MoveTo(transition->OpponentPlayerPos);
    Show(WorldCanvas, false);
  } else {
    // The local side is not armed here; WeaponAttachment has a branch for it that takes effect
    // when it is called on this avatar.
    Show(LocalPlayer, true);
    Show(OpponentPlayer, false);
    world().log().Log("This is local: " + gameObject().name());
    if (transition) MoveTo(transition->LocalPlayerPos);
    Show(WorldCanvas, true);
  }
}

void PlayersValuesSync::InitTwoPhoneMatch() {
  const GameTransitionManager* transition = GameTransitionManager::instance();
  const platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
  const bool master = !realtime || realtime->IsMasterClient();
  if (!IsMine()) {
    Show(LocalPlayer, false);
    Show(OpponentPlayer, true);
    DressOpponent();
    WeaponAttachment();
    if (master) {
      world().log().Log("This is Opponent: " + gameObject().name());
      if (transition) MoveTo(transition->OpponentPlayerPos);
    } else {
      if (transition) MoveTo(transition->LocalPlayerPos);
      FlipStrafingEndPoints();
    }
    Show(WorldCanvas, false);
  } else {
    Show(LocalPlayer, true);
    Show(OpponentPlayer, false);
    if (transition) MoveTo(master ? transition->LocalPlayerPos : transition->OpponentPlayerPos);
    // The other phone's fighter stands at the far place: its eyes go with it.
    if (transition && !master && transition->LocalPlayerPos && transition->OpponentPlayerPos) {
      MoveFighterView(world(), transition->LocalPlayerPos->transform(), transition->OpponentPlayerPos->transform());
    }
    Show(WorldCanvas, true);
  }
}

void PlayersValuesSync::FlipStrafingEndPoints() {
  world().log().Log("Flipping Strafing");
  // Set even when an end point is absent, so the animation is mirrored anyway. Call this once per
  // avatar: a second call would swap the points back but leave the flag on.
  IsStrafingFlipped = true;
  if (!StrafingLeftEndPoint || !StrafingRightEndPoint) return;
  const engine::Vector3 left = StrafingLeftEndPoint->transform().Position();
  StrafingLeftEndPoint->transform().SetPosition(StrafingRightEndPoint->transform().Position());
  StrafingRightEndPoint->transform().SetPosition(left);
}

// ----- The next round -----

void PlayersValuesSync::RebuildCharacter(const std::string& _gender, bool _rebind) {
  engine::Vector3 position = transform().Position();
  engine::Quaternion rotation = transform().Rotation();
  if (RagdollTransformReference) {
    position = RagdollTransformReference->transform().Position();
    rotation = RagdollTransformReference->transform().Rotation();
  }
  // RagdollReference wins over _gender. Without it, any text other than "Female" loads the male
  // model, so an empty gender gives "characters/MaleCharacter".
  const engine::Prefab model = RagdollReference ? RagdollReference
                                                : world().resources().Load(std::string("characters/") +
                                                                           (_gender == "Female" ? "Female" : "Male") +
                                                                           "Character");
  // Leaves before the old body is touched, so a model that fails to load does not cost the avatar
  // its character.
  if (!model) {
    world().log().Log("RebuildCharacter: no character model for \"" + _gender + "\"");
    return;
  }
  if (OpponentPlayer) {
    // Hidden at once, so that nothing of this frame hits or moves the fallen body.
    OpponentPlayer->SetActive(false);
    world().Destroy(*OpponentPlayer);
  }
  engine::GameObject* copy = world().Instantiate(model, position, rotation, &transform());
  if (!copy) return;
  copy->SetName("Character");
  OpponentPlayer = copy->ref();
  // These three belonged to the destroyed body. The new one gets no clothes or selected gun here;
  // that takes DressOpponent and WeaponAttachment afterwards.
  if (auto* points = copy->GetComponent<DisableRigidbodies>()) {
    OpponentWeaponHolster = points->WeaponHolster;
    OpponentWeaponHand = points->WeaponHand;
    OpponentAnimator = points->CharacterAnimator;
  }
  if (OpponentAnimator) {
    if (_rebind) OpponentAnimator->Rebind();
    OpponentAnimator->SetEnabled(true);
  }
  // Sets the new animator's flags to the side Update is still moving the body towards.
  CharacterStrafing(CurrentStrafing);
}

// ----- Ready -----

void PlayersValuesSync::PlayerIsReady() {
  GameTransitionManager* transition = GameTransitionManager::instance();
  // The time-out is stopped and zeroed before Begin runs, so Begin does not start with the ready
  // timer still counting.
  if (transition) {
    transition->BeginReadyTimeoutTimer = false;
    transition->ReadyTimer = 0.0f;
  }
  Show(ReadyButton, false);
  if (transition) transition->Begin();
  if (const NetworkGameManager* referee = NetworkGameManager::instance()) Show(referee->MiniCalibrate, false);
}

// ----- The gun flip -----

void PlayersValuesSync::GunFlip() {
  if (!FPSWeapon) return;
  engine::GameObject& gun = *FPSWeapon;
  // GunFlipReset switches the collider and body off instead of removing them, so a later flip
  // finds both here and must enable them again.
  if (auto* box = gun.GetComponent<engine::BoxCollider>()) {
    box->SetEnabled(true);
  } else {
    gun.AddComponent<engine::BoxCollider>();
  }
  engine::Rigidbody* body = gun.GetComponent<engine::Rigidbody>();
  if (!body) body = &gun.AddComponent<engine::Rigidbody>();
  body->SetEnabled(true);
  body->isKinematic = false;
  // A running animator could overwrite the pose the physics gives the gun.
  if (auto* animator = gun.GetComponentInChildren<engine::Animator>(true)) animator->SetEnabled(false);
  body->AddExplosionForce(kGunFlipForce, {0.0f, 1.0f, 0.0f}, kGunFlipRadius);
}

void PlayersValuesSync::GunFlipReset() {
  if (!FPSWeapon) return;
  engine::GameObject& gun = *FPSWeapon;
  // The engine cannot take a component off an object; switched off, neither falls nor is hit.
  if (auto* body = gun.GetComponent<engine::Rigidbody>()) {
    // Cleared before switching off, so the next flip does not begin with speed left from this one.
    body->velocity = engine::Vector3(0.0f);
    body->SetEnabled(false);
  }
  if (auto* box = gun.GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
  gun.transform().SetLocalPosition(FPSGunRefPos);
  gun.transform().SetLocalRotation(FPSGunRefRot);
  if (auto* animator = gun.GetComponentInChildren<engine::Animator>(true)) animator->SetEnabled(true);
}

}  // namespace dustup
