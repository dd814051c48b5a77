// The referee's round counters: on the master client (or against the computer) they are
// counted here and published to the room; the other phone takes the master's counters,
// seen from its own side.

#include "common/scene_objects.h"
#include "duel/network_game_manager.h"
#include "matchmaking/photon_manager.h"
#include "platform/engine/animator.h"

namespace dustup {

namespace {

using scene_objects::SetLabel;

void ScaleUp(const NetworkGameManager::Label& label) {
  if (!label) return;
  if (auto* animator = label->gameObject().GetComponent<engine::Animator>()) animator->SetTrigger("scaleUp");
}

}  // namespace

void NetworkGameManager::WriteRoundCounters() {
  // A char, not a one-letter string: GCC 12 at -O3 reports a false -Wrestrict for that
  // in front of a temporary string.
  const std::string limit = '/' + std::to_string(MatchRoundsLimit);
  SetLabel(P1RoundsCounterText, std::to_string(MatchRoundsCounterP1) + limit);
  SetLabel(P2RoundsCounterText, std::to_string(MatchRoundsCounterP2) + limit);
}

void NetworkGameManager::UpdateMatchRounds(bool _isFirstPlayer, bool _isDraw) {
  if (!_isDraw) {
    if (_isFirstPlayer) {
      ++MatchRoundsCounterP1;
      ScaleUp(P1RoundsCounterText);
      ScoreAddedP1 = true;
    } else {
      ++MatchRoundsCounterP2;
      ScaleUp(P2RoundsCounterText);
      ScoreAddedP2 = true;
    }
  }
  WriteRoundCounters();
  if (IsComputerMatch()) {
    RoundsChecker();
    return;
  }
  // Only the master client's write reaches the room; the other phone waits for it.
  if (PhotonManager* photon = PhotonManager::instance()) {
    photon->UpdateRoomCustomProperties(
        {{"P1", std::to_string(MatchRoundsCounterP1)}, {"P2", std::to_string(MatchRoundsCounterP2)}});
  }
}

void NetworkGameManager::SetRoundsForPlayer(int _localPlayer, int _opponentPlayer) {
  MatchRoundsCounterP1 = _localPlayer;
  MatchRoundsCounterP2 = _opponentPlayer;
  WriteRoundCounters();
  delayedRoundsChecker();
}

void NetworkGameManager::delayedRoundsChecker() { Invoke("RoundsChecker", 0.5f); }

void NetworkGameManager::RoundsChecker() {
  GameIsActive = false;
  if (MatchRoundsCounterP1 >= MatchRoundsLimit) {
    FinishGame(true);
  } else if (MatchRoundsCounterP2 >= MatchRoundsLimit) {
    FinishGame(false);
  }
}

}  // namespace dustup
