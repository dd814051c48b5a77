/*
 * Ends the versus screen by triggering the animation of one of two menus, chosen by the friends
 * manager's challenge flag, and then deactivates its own object.
 */
#include "social/vs_animation_trigger.h"

#include "platform/engine/animator.h"
#include "social/friends_manager.h"

namespace dustup {

namespace {

void Trigger(const engine::Ref<engine::GameObject>& object, const std::string& name) {
  if (!object) return;
  if (auto* animator = object->GetComponent<engine::Animator>()) animator->SetTrigger(name);
}

}  // namespace

void VSAnimationTrigger::TurnOff() {
  FriendsManager* friends = FriendsManager::instance();
  if (friends && friends->isFriendChallengeActive) {
    Trigger(NoEdgeTab, "Hide");
    // Used up here, so the next TurnOff raises the lower menu unless the flag is set again.
    friends->isFriendChallengeActive = false;
  } else {
    Trigger(LowerMenu, "Rise");
  }
  gameObject().SetActive(false);
}

}  // namespace dustup
