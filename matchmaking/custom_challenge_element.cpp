/*
 * Shows who sent a friend challenge and carries out the answer. Accepting starts the custom
 * challenge search and marks the player as invited; either answer ends by firing the popup's Exit
 * trigger.
 */
#include "matchmaking/custom_challenge_element.h"

#include "common/scene_objects.h"
#include "matchmaking/match_making_manager.h"
#include "platform/engine/animator.h"
#include "platform/engine/world.h"

namespace dustup {

namespace {

// A popup without an Animator gets no trigger and stays as it is.
void Exit(engine::GameObject& popup) {
  if (auto* animator = popup.GetComponent<engine::Animator>()) animator->SetTrigger("Exit");
}

}  // namespace

void CustomChallengeElement::FillData(const std::string& _opponentName) {
  if (!_opponentName.empty()) OpponentName = world().Shape(_opponentName);
  scene_objects::SetLabel(OpponentNameText, OpponentName);
}

void CustomChallengeElement::AcceptChallenge() {
  // No countdown on this side: the challenger's runs.
  if (MatchMakingManager* mm = MatchMakingManager::instance()) mm->BeginCustomChallengeMatchMaking(std::nullopt);
  isInvited = true;
  Exit(gameObject());
}

void CustomChallengeElement::DeclineChallenge() { Exit(gameObject()); }

}  // namespace dustup
