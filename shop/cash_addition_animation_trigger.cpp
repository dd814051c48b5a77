/*
 * Runs when the addition animation ends; a missing inventory or animator skips only its own step,
 * and the object is hidden in every case.
 */
#include "shop/cash_addition_animation_trigger.h"

#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "shop/local_player_inventory.h"

namespace dustup {

void CashAdditionAnimationTrigger::CashAdditionFinished() {
  if (LocalPlayerInventory* inventory = LocalPlayerInventory::instance()) inventory->UpdateCurrenciesUI();
  if (auto* animator = gameObject().GetComponent<engine::Animator>()) animator->Rebind();
  gameObject().SetActive(false);
}

}  // namespace dustup
