#include "duel/training_manager.h"

#include "backend/play_fab_manager.h"
#include "duel/ai_manager.h"

namespace dustup {

void TrainingManager::BeginTutorial() {
  IsTrainingActive = true;
  if (AIManager* ai = AIManager::instance()) ai->AIIsActive = true;
  // The statistics' answer runs the matchmaking dispatch, which sees the tutorial and
  // takes a computer opponent without searching.
  if (PlayFabManager* backend = PlayFabManager::instance()) {
    backend->FillLocalParticipantData();
  } else {
    world().log().Log("BeginTutorial: no backend to fill the local player from");
  }
}

}  // namespace dustup
