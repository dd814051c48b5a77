/*
 * Closes the challenge popup and, after a pause, lets PhotonManager scan for challenges again. The
 * method table has to keep the name that Invoke is given.
 */
#include "matchmaking/friends_challenge_animation_trigger.h"

#include "matchmaking/photon_manager.h"
#include "platform/engine/game_object.h"

namespace dustup {

void FriendsChallengeAnimationTrigger::TurnOff() {
  gameObject().SetActive(false);
  // Scheduled with the object already inactive, so resuming the scan relies on the delayed call
  // still firing then.
  Invoke("EnableCheckForChallenges", kScanPauseSeconds);
}

void FriendsChallengeAnimationTrigger::EnableCheckForChallenges() {
  if (PhotonManager* photon = PhotonManager::instance()) photon->IsCheckingForChallenges = true;
}

const engine::MethodTable* FriendsChallengeAnimationTrigger::Methods() const {
  static const engine::MethodTable table = engine::MethodTable::Of<FriendsChallengeAnimationTrigger>({
      {"TurnOff", &FriendsChallengeAnimationTrigger::TurnOff},
      {"EnableCheckForChallenges", &FriendsChallengeAnimationTrigger::EnableCheckForChallenges},
  });
  return &table;
}

}  // namespace dustup
