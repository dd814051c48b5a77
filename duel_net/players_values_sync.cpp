#include "duel_net/players_values_sync.h"

#include "duel/ai_manager.h"
#include "duel/network_game_manager.h"
#include "duel_net/participants_data.h"
#include "platform/engine/world.h"

namespace dustup {

void PlayersValuesSync::CharacterStrafing(Starfing _strafing) {
  CurrentStrafing = _strafing;
  if (!OpponentAnimator) return;
  const bool left = _strafing == Starfing::Left;
  const bool right = _strafing == Starfing::Right;
  OpponentAnimator->SetBool("StrafLeft", IsStrafingFlipped ? right : left);
  OpponentAnimator->SetBool("StrafRight", IsStrafingFlipped ? left : right);
}

namespace {

// A copy of the gun's model where `slot` is, under the same parent; the old object goes.
void ReplaceWithGun(engine::Ref<engine::GameObject>& slot, const item_records::GunRef& gun) {
  if (!slot || !gun || !gun->GunPrefab) return;
  engine::GameObject& old = *slot;
  engine::GameObject* copy = old.world().Instantiate(gun->GunPrefab, old.transform().Position(),
                                                     old.transform().Rotation(), old.transform().Parent());
  if (!copy) return;
  old.world().Destroy(old);
  slot = copy->ref();
}

}  // namespace

bool PlayersValuesSync::IsLocalFightersAvatar() const {
  const AIManager* ai = AIManager::instance();
  return ai && ai->AIIsActive ? !IsAI : IsMine();
}

void PlayersValuesSync::WeaponAttachment() {
  ParticipantsData* participants = ParticipantsData::instance();
  if (!participants) return;
  if (IsLocalFightersAvatar()) {
    // A local gun without an id falls back to the backend's default gun, which comes
    // with the backend component.
    ReplaceWithGun(LocalWeaponHolster, participants->LocalPlayer.selectedGun);
    ReplaceWithGun(FPSWeapon, participants->LocalPlayer.selectedGun);
    if (FPSWeapon) FPSWeapon->SetActive(false);
    if (LocalWeaponHolster) LocalWeaponHolster->SetActive(true);
  } else {
    ReplaceWithGun(OpponentWeaponHolster, participants->OpponentPlayer.selectedGun);
    ReplaceWithGun(OpponentWeaponHand, participants->OpponentPlayer.selectedGun);
    if (OpponentWeaponHand) OpponentWeaponHand->SetActive(false);
    if (OpponentWeaponHolster) OpponentWeaponHolster->SetActive(true);
  }
}

void PlayersValuesSync::Update() {
  const NetworkGameManager* referee = NetworkGameManager::instance();
  if (referee && referee->GameIsFinished) {
    CharacterStrafing(Starfing::None);
    return;
  }
  if (CurrentStrafing == Starfing::None || !OpponentPlayer) return;
  const float step = world().DeltaTime() * StrafSpeed;
  engine::Transform& body = OpponentPlayer->transform();
  // The avatar's right, applied in the character's own axes.
  const engine::Vector3 local = transform().Right() * (CurrentStrafing == Starfing::Left ? step : -step);
  body.SetPosition(body.Position() + body.Rotation() * local);
  const Object& end = CurrentStrafing == Starfing::Left ? StrafingRightEndPoint : StrafingLeftEndPoint;
  if (end && glm::distance(body.Position(), end->transform().Position()) <= 1.0f) {
    CharacterStrafing(CurrentStrafing == Starfing::Left ? Starfing::Right : Starfing::Left);
  }
}

}  // namespace dustup
