/*
 * Ends a drop animation by resetting its animator, if present, and hiding the object without
 * touching the balances.
 */
#include "shop/cash_drop_animation_trigger.h"

#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"

namespace dustup {

void CashDropAnimationTrigger::CashDropFinished() {
  if (auto* animator = gameObject().GetComponent<engine::Animator>()) animator->Rebind();
  gameObject().SetActive(false);
}

}  // namespace dustup
