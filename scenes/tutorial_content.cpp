/*
 * Fills the welcome canvas with two texts and a button whose press hides the button and starts the
 * tutorial on the live training manager.
 */
#include "scenes/tutorial_content.h"

#include "duel/training_manager.h"
#include "platform/engine/world.h"

namespace dustup::scenes {

void BuildTutorialWelcome(SceneBuilder& b, engine::GameObject& welcomeCanvas) {
  b.Label("WelcomeTitleText", "Welcome, stranger", &welcomeCanvas);
  b.Label("WelcomeBodyText", "Learn to draw and shoot in a duel against the coach.", &welcomeCanvas);
  engine::Button& start = b.Button("BeginTutorialButton", &welcomeCanvas);
  // The listener runs after this function has returned, so it keeps a Ref and tests it before use.
  engine::Ref<engine::GameObject> button = start.gameObject().ref();
  start.AddListener([button, &world = b.world()] {
    engine::World::Scope scope(world);
    // One press is one tutorial: a second one would find a second coach.
    if (button) button->SetActive(false);
    if (TrainingManager* training = TrainingManager::instance()) training->BeginTutorial();
  });
}

}  // namespace dustup::scenes
