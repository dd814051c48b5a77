#include "matchmaking/match_making_manager.h"

#include "duel/ai_manager.h"

namespace dustup {

void MatchMakingManager::LoadScene() {
  const AIManager* ai = AIManager::instance();
  if (ai && ai->AIIsActive) world().LoadScene(1);
}

}  // namespace dustup
